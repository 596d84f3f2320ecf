#pragma once

#include <QString>

class LogMessage;

// The settings store's check of a stored value of written tag types, the setting the
// defaults document declares with the kind below.
namespace WrittenTagTypesCheck {
enum WrittenTagTypesCheckTextId : quint32 {
    // [key, the entries]
    UnusableEntriesTextId =
        2907316467u, // "the setting %1 holds %2, which name no file type, tag type and mode of the tag formats table; they are left out"
};

inline constexpr const char *Kind = "tagTypeOptions";

// The value without its entries that name no cell of the table (TaggingSettings::
// loadWrittenTagTypes passes over them) or no mode, with the warning naming them; a null
// text when every entry can be used.
QString check(const QString &key, const QString &value, LogMessage *warning);
} // namespace WrittenTagTypesCheck
