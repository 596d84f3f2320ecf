#pragma once

#include "libgui/dialogs/commondialogsettingspage.h"

// The tagging pages. Each is made with its key prefix: "tagging" for the general and formats
// pages, "tagging/<format>" for the pages of one format.

// The switches that hold for every file type.
class TaggingGeneralSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingGeneralSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// Which tag types each file type writes, keeps or removes.
class TaggingFormatsSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingFormatsSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

    ValidationResult validate() override;

protected:
    void setupGui() override;
};

// The options of ID3v1 tags.
class TaggingId3v1SettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingId3v1SettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of ID3v2 tags.
class TaggingId3v2SettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingId3v2SettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of Ogg Vorbis files.
class TaggingVorbisSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingVorbisSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of FLAC files.
class TaggingFlacSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingFlacSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of Speex files.
class TaggingSpeexSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingSpeexSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of ASF files.
class TaggingAsfSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingAsfSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of MP4 files.
class TaggingMp4SettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingMp4SettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of Wave files.
class TaggingRiffSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingRiffSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

// The options of AIFF files.
class TaggingAiffSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit TaggingAiffSettingsPage(const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    void setupGui() override;
};
