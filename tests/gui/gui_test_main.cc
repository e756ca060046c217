// SPDX-License-Identifier: GPL-3.0-or-later
// The tests run on Qt's offscreen platform, with one QApplication for all.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's remarks about the test machine's setup (no runtime folder, no
// accessibility bus) are not test output.
// Critical and fatal messages still show.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg) std::abort();
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietMessages);
  QApplication app(argc, argv);
  // Settings (recent files, the window's size, the View options) go to a
  // folder of this process's own, removed at the end: ctest runs the tests
  // as parallel processes, which must not share them.
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir settingsFolder;
  if (!settingsFolder.isValid()) {
    std::fprintf(stderr, "Cannot make a folder for the test settings\n");
    return 1;
  }
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
  QCoreApplication::setOrganizationName(QStringLiteral("MorvaneTests"));
  QCoreApplication::setApplicationName(QStringLiteral("MorvaneTests"));
  QSettings().clear();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
