#pragma once

#include <QString>

// The per-user settings file (fixed at the first call).
QString settingsFilePath();
