#pragma once

#include <QLocale>

// The locale named by the setting "preferredLocale"; the default locale when it is empty.
QLocale preferredLocale();
// The locale of setting "locale" (the interface language); the system locale when it is empty.
QLocale uiLocale();
