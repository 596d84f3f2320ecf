#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class LogMessage;

enum SettingsValueCheckTextId : quint32 {
    // [key, value, default]
    SettingNotFlagTextId =
        1870262533u, // "the setting %1 holds "%2", which is neither true nor false; %3 is used instead"
    // [key, value, default]
    SettingNotNumberTextId =
        3092468146u, // "the setting %1 holds "%2", which is not a whole number; %3 is used instead"
    // [key, value, lowest, highest, used]
    SettingOutOfRangeTextId = 2466213390u, // "the setting %1 holds %2, outside %3 to %4; %5 is used instead"
    // [key, value, the values allowed, default]
    SettingNotChoiceTextId =
        1181330947u, // "the setting %1 holds %2, which is none of %3; %4 is used instead"
    // [key, value, default]
    SettingNotColorTextId = 3944822107u, // "the setting %1 holds "%2", which is no colour; %3 is used instead"
};

// The settings store's check of the values a user's settings file brings, against what the
// defaults document declares of each setting.
namespace SettingsValueCheck {
// The check of a setting declared with kind="<name>": the value to use instead of one the
// program cannot use, with the warning that says so; a null text when the value can be used.
using KindCheck = std::function<QString(const QString &key, const QString &value, LogMessage *warning)>;

// The kind of a colour, in the form QColor reads (as the settings store them, "#rrggbb").
inline constexpr const char *ColorKind = "color";

// Puts right each value of the user's document that the program cannot use, as the
// defaults document declares its settings: a default of "true" or "false" makes a flag; the
// attributes "min" and "max" a whole number within them (one outside takes the nearer
// bound), "values" one of the whole numbers listed, "kind" the check of that name (ColorKind
// here, the others given). A value of the wrong type takes the default. Each value put right
// is logged once as a warning naming the setting, its value and what is used instead. Returns
// how many.
int checkValues(const QMap<QString, KindCheck> &kinds = {});

// The flag a stored text names ("true", "yes", "on", "1" and their opposites), or none.
std::optional<bool> flag(const QString &text);

// An attribute of the setting's declaration in the defaults document ("min", "max",
// "values", "kind"); a null text when it has none. The settings pages offer what it allows.
QString declaration(const QString &key, const QString &attribute);
} // namespace SettingsValueCheck
