#include "libcore/text/textcatalogue.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

#include "libcore/io/wholefile.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/text/texttable.h"
#include "libcore/xml/xmlutil.h"

namespace {

// The entry list: never freed, like the text table it feeds.
QList<TextEntry> &entryList()
{
    static auto *list = new QList<TextEntry>();
    return *list;
}

struct ResolvedCode {
    QLocale::Language language;
    QLocale::Country country;
};

ResolvedCode resolveCode(const QString &code)
{
    const QStringList parts = QString(code).replace(u'_', u'-').split(u'-');
    return {QLocale::Language(languageByCode(parts.first()).qlocaleLanguage),
            QLocale::Country(countryByCode(parts.last()).qlocaleCountry)};
}

// A translation of the locale: language and country first, then the language alone.
// An empty translation counts as missing.
QString chooseText(const TextEntry &entry, const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    const QLocale::Country country = locale.territory();
    if (language == QLocale::AnyLanguage)
        return QString();
    if (country != QLocale::AnyCountry) {
        for (const TextTranslation &t : entry.translations) {
            if (t.language == language && t.country == country && !t.text.isEmpty())
                return t.text;
        }
    }
    for (const TextTranslation &t : entry.translations) {
        if (t.language == language && !t.text.isEmpty())
            return t.text;
    }
    return QString();
}

} // namespace

void TextCatalogue::load(const QString &path)
{
    // Read as a stream: every start reads every table, and a document tree of them cost more
    // than the rest of a short run. Nothing is added unless the whole file parses.
    QByteArray bytes;
    try {
        bytes = readFile(path);
    } catch (const Exception &) {
        throw Exception(XmlLoadFileFailedTextId, {QDir::toNativeSeparators(path)}, true);
    }
    QXmlStreamReader xml(bytes);
    QHash<QString, ResolvedCode> resolved;
    QList<TextEntry> loaded;
    if (xml.readNextStartElement() && xml.name() == u"text") {
        while (xml.readNextStartElement()) {
            if (xml.name() != u"t") {
                xml.skipCurrentElement();
                continue;
            }
            QList<TextTranslation> translations;
            QList<quint32> ids;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"tr") {
                    const QString code = xml.attributes().value(QLatin1String("l")).toString();
                    auto it = resolved.constFind(code);
                    if (it == resolved.constEnd())
                        it = resolved.insert(code, resolveCode(code));
                    translations.append(
                        {it->language, it->country, xml.readElementText(QXmlStreamReader::IncludeChildElements)});
                } else if (xml.name() == u"id") {
                    bool ok = false;
                    const quint32 id = xml.readElementText().toUInt(&ok, 0); // 0x.. hexadecimal, 0.. octal
                    if (ok)
                        ids.append(id);
                } else {
                    xml.skipCurrentElement();
                }
            }
            for (const quint32 id : std::as_const(ids))
                loaded.append({id, translations});
        }
    }
    // The rest must parse too; the reader stops at the end or at the first error.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        throw Exception(XmlLoadFileFailedTextId, {QDir::toNativeSeparators(path)}, true);
    entryList().append(loaded);
}

void TextCatalogue::applyLanguage(const QLocale &primary, const QLocale &fallback)
{
    QHash<quint32, QString> &table = TextTable::table();
    table.clear();
    // Built in, so that a package that cannot be mounted can be reported before any table.
    table.insert(TextCatalogueResourceFailedTextId,
                 primary.language() == QLocale::German
                     ? QStringLiteral("Fehler beim Laden der Anwendungs-Ressourcendatei %1.")
                     : QStringLiteral("Failed to load application resource file %1."));
    for (const TextEntry &entry : std::as_const(entryList())) {
        QString text = chooseText(entry, primary);
        if (text.isEmpty())
            text = chooseText(entry, fallback);
        if (text.isEmpty())
            continue;
        if (table.contains(entry.id))
            throw Exception(TextCatalogueDuplicateIdTextId, {QString::number(entry.id, 16)}, true);
        table.insert(entry.id, text);
    }
}

const QList<TextEntry> &TextCatalogue::entries()
{
    return entryList();
}

void TextCatalogue::clear()
{
    entryList().clear();
    TextTable::table().clear();
}
