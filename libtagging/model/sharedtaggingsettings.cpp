#include "libtagging/model/sharedtaggingsettings.h"

namespace {
const std::shared_ptr<TaggingSettings> &sharedDefaults()
{
    static const std::shared_ptr<TaggingSettings> defaults = std::make_shared<TaggingSettings>();
    return defaults;
}
} // namespace

SharedTaggingSettings::SharedTaggingSettings()
    : m_settings(sharedDefaults())
{
}

SharedTaggingSettings::SharedTaggingSettings(const TaggingSettings &settings)
    : m_settings(std::make_shared<TaggingSettings>(settings))
{
}

SharedTaggingSettings &SharedTaggingSettings::operator=(const TaggingSettings &settings)
{
    // Assigning a holder's own record to it keeps it.
    if (&settings != m_settings.get())
        m_settings = std::make_shared<TaggingSettings>(settings);
    return *this;
}

TaggingSettings &SharedTaggingSettings::edit()
{
    // Only this holder can give the record another one (a stream is used by one thread at a
    // time), so a holder alone stays alone while it changes the record.
    if (m_settings.use_count() != 1)
        m_settings = std::make_shared<TaggingSettings>(*m_settings);
    return *m_settings;
}
