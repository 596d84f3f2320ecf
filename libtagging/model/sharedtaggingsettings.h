#pragma once

#include "libtagging/model/taggingsettings.h"

#include <memory>

// The tagging options an audio stream holds: a value like TaggingSettings, whose copies share one
// record until one of them is changed. A loaded library's files hold the same options (the
// defaults until a save gives them the user's), which a record of its own per file would
// repeat ten thousand times.
class SharedTaggingSettings
{
public:
    // The defaults, one record for every holder of them.
    SharedTaggingSettings();
    SharedTaggingSettings(const TaggingSettings &settings);
    SharedTaggingSettings &operator=(const TaggingSettings &settings);

    const TaggingSettings &operator*() const { return *m_settings; }
    const TaggingSettings *operator->() const { return m_settings.get(); }
    const TaggingSettings *get() const { return m_settings.get(); }
    operator const TaggingSettings &() const { return *m_settings; }
    // The record to change: this holder's own from now on, the other holders keep theirs.
    TaggingSettings &edit();

private:
    std::shared_ptr<TaggingSettings> m_settings;
};
