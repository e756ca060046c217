// SPDX-License-Identifier: GPL-3.0-or-later
// The window file: every callback string it carries can run, every action of
// the switchyard is reachable, every menu and entry it declares is reachable,
// and it carries no stub (those are for session scripts, by name).
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/callback.h"
#include "app/function_table.h"
#include "app/session.h"
#include "app/switchyard.h"
#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

struct CarriedCallback {
  std::string owner;  // name of the widget or action
  std::string text;
};

// Every dynamic "callback" property in the window file, with the name of the
// widget or action that holds it.
std::vector<CarriedCallback> callbacksInWindowFile() {
  QFile file(QStringLiteral(MORVANE_WINDOW_FILE));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << MORVANE_WINDOW_FILE;
  QXmlStreamReader xml(&file);
  std::vector<std::string> owners;
  std::vector<CarriedCallback> found;
  bool inCallback = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto element = xml.name();
      if (element == QLatin1String("widget") || element == QLatin1String("action")) {
        owners.push_back(xml.attributes().value(QLatin1String("name")).toString().toStdString());
      } else if (element == QLatin1String("property")) {
        inCallback = xml.attributes().value(QLatin1String("name")) == QLatin1String("callback");
      } else if (element == QLatin1String("string") && inCallback) {
        found.push_back(
            {owners.empty() ? std::string() : owners.back(), xml.readElementText().toStdString()});
        inCallback = false;
      }
    } else if (xml.isEndElement()) {
      const auto element = xml.name();
      if (element == QLatin1String("widget") || element == QLatin1String("action")) {
        owners.pop_back();
      } else if (element == QLatin1String("property")) {
        inCallback = false;
      }
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return found;
}

const std::string* literalText(const Argument& a) {
  return a.kind == Argument::Kind::Literal ? std::get_if<std::string>(&a.literal) : nullptr;
}

bool isAction(const std::string& name) {
  const auto& actions = MorvaneSwitch::actions();
  return std::find(actions.begin(), actions.end(), name) != actions.end();
}

// Checks one call of a callback string (and its nested calls) against the
// named-function table.
void expectCallable(const CallExpr& call, const FunctionTable& table) {
  SCOPED_TRACE("call of " + call.function);
  const FunctionEntry* entry = table.find(call.function);
  ASSERT_NE(entry, nullptr) << call.function << " is not a named function";
  if (entry->inputs != FunctionEntry::kAny) {
    EXPECT_LE(static_cast<int>(call.args.size()), entry->inputs);
  }
  if (call.function == "MorvaneSwitch") {
    ASSERT_EQ(call.args.size(), 1u);
    const std::string* action = literalText(call.args[0]);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(isAction(*action)) << "'" << *action << "' would fall through the switchyard";
  }
  if (call.function == "Morvane" && !call.args.empty()) {
    const std::string* name = literalText(call.args[0]);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(table.find(*name), nullptr) << *name;
  }
  for (const Argument& a : call.args) {
    if (a.kind == Argument::Kind::Call) expectCallable(*a.call, table);
    if (a.kind == Argument::Kind::Name) {
      EXPECT_TRUE(a.name == "gca" || a.name == "gcf" || a.name == "gcbo" ||
                  table.find(a.name) != nullptr)
          << a.name;
    }
  }
}

TEST(WindowFile, EveryCallbackStringParsesAndNamesAFunction) {
  const std::vector<CarriedCallback> callbacks = callbacksInWindowFile();
  ASSERT_FALSE(callbacks.empty());
  const FunctionTable table = FunctionTable::standard();
  for (const CarriedCallback& c : callbacks) {
    SCOPED_TRACE(c.owner + ": " + c.text);
    CallExpr call;
    ASSERT_NO_THROW(call = parseCallback(c.text));
    expectCallable(call, table);
  }
}

TEST(WindowFile, EveryActionOfTheSwitchyardIsCarried) {
  std::set<std::string> carried;
  for (const CarriedCallback& c : callbacksInWindowFile()) {
    const CallExpr call = parseCallback(c.text);
    if (call.function == "MorvaneSwitch" && call.args.size() == 1) {
      if (const std::string* action = literalText(call.args[0])) carried.insert(*action);
    }
  }
  for (const std::string& action : MorvaneSwitch::actions()) {
    EXPECT_TRUE(carried.count(action) == 1) << action << " is not reachable from the window";
  }
}

TEST(WindowFile, FigureCommandsAreCarried) {
  std::set<std::string> functions;
  for (const CarriedCallback& c : callbacksInWindowFile()) {
    functions.insert(parseCallback(c.text).function);
  }
  for (const char* name :
       {"CopyBigImage", "CopyImageEPS", "setsymbolfill", "incrementsymbolsize",
        "incrementlinethickness", "setlinethickness", "spiffyfish", "boringcursor"}) {
    EXPECT_TRUE(functions.count(name) == 1) << name;
  }
}

using LiveWindow = WindowFixture<>;

// The window built from the file carries exactly the file's callbacks, on the
// objects named there.
TEST_F(LiveWindow, CarriesTheCallbacksOfTheWindowFile) {
  std::multimap<std::string, std::string> inFile;
  for (const CarriedCallback& c : callbacksInWindowFile()) inFile.emplace(c.owner, c.text);
  std::multimap<std::string, std::string> live;
  for (QObject* object : window()->findChildren<QObject*>()) {
    const QString text = object->property(MainWindow::callbackProperty()).toString();
    if (!text.isEmpty()) live.emplace(object->objectName().toStdString(), text.toStdString());
  }
  EXPECT_EQ(live, inFile);
}

// Every action string is reachable from a menu entry or a visible button.
TEST_F(LiveWindow, EveryActionIsReachableFromAMenuOrAButton) {
  for (const std::string& action : MorvaneSwitch::actions()) {
    SCOPED_TRACE(action);
    QObject* object = carrier(QString::fromStdString("MorvaneSwitch('" + action + "')"));
    ASSERT_NE(object, nullptr);
    if (auto* menuEntry = qobject_cast<QAction*>(object)) {
      EXPECT_FALSE(menuEntry->associatedObjects().isEmpty());
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
      EXPECT_TRUE(button->isVisible());
    } else {
      ADD_FAILURE() << "carried by neither a menu entry nor a button";
    }
  }
}

// The stub callbacks are called by name from session scripts (each forgets
// the loaded groups); the window carries none, in a menu or anywhere else.
TEST_F(LiveWindow, CarriesNoStub) {
  for (QObject* object : window()->findChildren<QObject*>()) {
    const QString text = object->property(MainWindow::callbackProperty()).toString();
    if (text.isEmpty()) continue;
    SCOPED_TRACE(object->objectName().toStdString() + ": " + text.toStdString());
    const CallExpr call = parseCallback(text.toStdString());
    ASSERT_NE(call.function, "Morvane");
  }
  const std::vector<std::string>& stubs = Session::stubNames();
  for (const CarriedCallback& c : callbacksInWindowFile()) {
    for (const std::string& stub : stubs) {
      EXPECT_EQ(c.text.find(stub), std::string::npos) << c.owner << ": " << c.text;
    }
  }
}

// Every menu the window declares hangs in the menu bar or in another shown
// menu, and every entry with a callback is in one of them: nothing is built
// that no one can reach.
TEST_F(LiveWindow, EveryMenuAndEntryIsReachable) {
  auto shown = [](const QMenu* menu) {
    for (QObject* holder : menu->menuAction()->associatedObjects()) {
      if (qobject_cast<QMenuBar*>(holder) != nullptr || qobject_cast<QMenu*>(holder) != nullptr) {
        return true;
      }
    }
    return false;
  };
  for (QMenu* menu : window()->findChildren<QMenu*>()) {
    if (menu->objectName().isEmpty()) continue;  // a context menu of a control
    EXPECT_TRUE(shown(menu)) << menu->objectName().toStdString() << " is not reachable";
  }
  EXPECT_EQ(window()->findChild<QMenu*>(QStringLiteral("menuDeveloper")), nullptr);
  for (QAction* entry : window()->findChildren<QAction*>()) {
    if (entry->property(MainWindow::callbackProperty()).toString().isEmpty()) continue;
    SCOPED_TRACE(entry->objectName().toStdString());
    bool inShownMenu = false;
    for (QObject* holder : entry->associatedObjects()) {
      if (auto* menu = qobject_cast<QMenu*>(holder)) inShownMenu = inShownMenu || shown(menu);
    }
    EXPECT_TRUE(inShownMenu);
  }
}

// Within every menu each entry has a keyboard letter of its own.
TEST_F(LiveWindow, MenuLettersAreUniqueWithinEachMenu) {
  for (QMenu* menu : window()->findChildren<QMenu*>()) {
    if (menu->menuAction()->associatedObjects().isEmpty()) continue;  // not shown
    SCOPED_TRACE(menu->title().toStdString());
    std::map<QChar, QString> seen;
    for (QAction* action : menu->actions()) {
      const QString text = action->text();
      const qsizetype at = text.indexOf(QLatin1Char('&'));
      if (at < 0 || at + 1 >= text.size()) continue;
      const QChar letter = text.at(at + 1).toLower();
      auto [it, added] = seen.emplace(letter, text);
      EXPECT_TRUE(added) << text.toStdString() << " and " << it->second.toStdString();
    }
  }
}

}  // namespace
}  // namespace morvane::gui::testing
