/*
 * Fills in the language, script or country that a locale leaves open, and rates from 0 to 100 how
 * well two locales fit each other. The script of a language comes from a small table here; the
 * other defaults come from Qt's locale data, with fixed answers for some scripts. The effective
 * functions take what the locale states first and derive the rest from its other parts. The match
 * score compares these effective values, weighted by how much was stated. An Any value means that
 * nothing was found and is passed on as such.
 */
#include "libcore/locale/localedefaults.h"

#include <QHash>

namespace {

struct ScriptLanguages {
    QLocale::Script script;
    const char *codes; // ISO codes, blank-separated
};

// The writing script usually used for each language, keyed by ISO code because the
// enumeration numbers change between Qt versions.
constexpr ScriptLanguages scriptLanguages[] = {
    {QLocale::ArabicScript, "ar ks kk ku ms ps fa sd ur"},
    {QLocale::CyrillicScript, "ab bg mk ru sr tg tt uk"},
    {QLocale::GurmukhiScript, "pa"},
    {QLocale::SimplifiedHanScript, "zh za"},
    {QLocale::LatinScript,
     "aa sq az hr cs da nl en et fo fi fr gd de hu is id ga it lv lt nb pl pt ro sk "
     "sl so es sw sv tr tk uz vi cy fil gsw nds"},
    {QLocale::MongolianScript, "mn"},
};

const QHash<int, QLocale::Script> &languageScripts()
{
    // Built by the first call and kept until the program ends, so the returned reference stays
    // valid; the language runs this initialisation once even when threads race for it.
    static const QHash<int, QLocale::Script> map = [] {
        QHash<int, QLocale::Script> m;
        for (const ScriptLanguages &entry : scriptLanguages) {
            const QStringList codes = QString::fromLatin1(entry.codes).split(u' ', Qt::SkipEmptyParts);
            for (const QString &code : codes) {
                const QLocale::Language language = QLocale::codeToLanguage(code);
                // A code this Qt does not know comes back as AnyLanguage. Stored, it would give
                // AnyLanguage a script, and the callers that take AnyScript for "not found" would
                // stop falling through.
                if (language != QLocale::AnyLanguage)
                    m.insert(int(language), entry.script);
            }
        }
        return m;
    }();
    return map;
}

bool statesLanguage(const QLocale &locale)
{
    // AnyLanguage (0) and C (1) are the lowest values of the enumeration, so anything above C is a
    // real language.
    return locale.language() > QLocale::C;
}

} // namespace

QLocale::Script scriptForLanguage(QLocale::Language language)
{
    // A language outside the table, Greek for one, gives AnyScript.
    return languageScripts().value(int(language), QLocale::AnyScript);
}

QLocale::Country defaultCountryForLanguage(QLocale::Language language)
{
    if (language <= QLocale::C)
        return QLocale::AnyCountry;
    return QLocale(language, QLocale::AnyCountry).territory();
}

QLocale::Language defaultLanguageForScript(QLocale::Script script)
{
    // These scripts are settled before Qt is asked. AnyScript has to leave here, since as a search
    // filter below it would match every locale.
    switch (script) {
    case QLocale::AnyScript:
        return QLocale::AnyLanguage;
    case QLocale::LatinScript:
    case QLocale::DeseretScript:
        return QLocale::English;
    case QLocale::SimplifiedHanScript:
    case QLocale::TraditionalHanScript:
        return QLocale::Chinese;
    case QLocale::ArabicScript:
        return QLocale::Arabic;
    case QLocale::CyrillicScript:
        return QLocale::Russian;
    default:
        break;
    }
    const QLocale locale(QLocale::AnyLanguage, script, QLocale::AnyCountry);
    // The constructor falls back to another locale when it has no data for the request, so its
    // language counts only if the script is the one asked for.
    if (locale.script() == script)
        return locale.language();
    const QList<QLocale> matching =
        QLocale::matchingLocales(QLocale::AnyLanguage, script, QLocale::AnyCountry);
    for (const QLocale &candidate : matching) {
        if (candidate.script() == script)
            return candidate.language();
    }
    return QLocale::AnyLanguage;
}

QLocale::Country defaultCountryForScript(QLocale::Script script)
{
    const QLocale::Language language = defaultLanguageForScript(script);
    if (language <= QLocale::C)
        return QLocale::AnyCountry;
    return defaultCountryForLanguage(language);
}

QLocale::Language defaultLanguageForCountry(QLocale::Country country)
{
    if (country == QLocale::AnyCountry)
        return QLocale::AnyLanguage;
    const QLocale locale(QLocale::AnyLanguage, country);
    // The same check as for scripts: a fallback locale of another country must not lend its
    // language.
    if (locale.territory() == country)
        return locale.language();
    const QList<QLocale> matching =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, country);
    for (const QLocale &candidate : matching) {
        if (candidate.territory() == country)
            return candidate.language();
    }
    return QLocale::AnyLanguage;
}

QLocale::Script scriptForCountry(QLocale::Country country)
{
    return scriptForLanguage(defaultLanguageForCountry(country));
}

QLocale::Language effectiveLanguage(const QLocale &locale)
{
    if (locale.language() > QLocale::C)
        return locale.language();
    // The country is asked before the script; the other way round, Latin script would answer
    // English whatever the country.
    const QLocale::Language byCountry = defaultLanguageForCountry(locale.territory());
    if (byCountry > QLocale::C)
        return byCountry;
    const QLocale::Language byScript = defaultLanguageForScript(locale.script());
    if (byScript > QLocale::C)
        return byScript;
    return QLocale::AnyLanguage;
}

QLocale::Script effectiveScript(const QLocale &locale)
{
    if (locale.script() != QLocale::AnyScript)
        return locale.script();
    // C and AnyLanguage are not in the map, so a locale without a language goes on to its country.
    const QLocale::Script byLanguage = scriptForLanguage(locale.language());
    if (byLanguage != QLocale::AnyScript)
        return byLanguage;
    return scriptForLanguage(defaultLanguageForCountry(locale.territory()));
}

QLocale::Country effectiveCountry(const QLocale &locale)
{
    if (locale.territory() != QLocale::AnyCountry)
        return locale.territory();
    if (locale.language() > QLocale::C) {
        const QLocale::Country byLanguage = defaultCountryForLanguage(locale.language());
        if (byLanguage != QLocale::AnyCountry)
            return byLanguage;
    }
    return defaultCountryForScript(locale.script());
}

int localeMatchScore(const QLocale &a, const QLocale &b)
{
    // Language.
    const QLocale::Language la = effectiveLanguage(a);
    const QLocale::Language lb = effectiveLanguage(b);
    int languageScore = 0;
    // German and English get 15, as English is the default language of German's Latin script;
    // German and French share only the script and get 10. Languages without a known script get 0
    // unless they are equal.
    if (la > QLocale::C && lb > QLocale::C) {
        if (la == lb)
            languageScore = 100;
        else if (lb == defaultLanguageForScript(scriptForLanguage(la))
                 || la == defaultLanguageForScript(scriptForLanguage(lb)))
            languageScore = 15;
        else if (scriptForLanguage(la) == scriptForLanguage(lb)
                 && scriptForLanguage(la) != QLocale::AnyScript)
            languageScore = 10;
    }
    // A language stated on both sides weighs 10, on one side 5, and a merely derived one 2, so
    // guesses count for less than what the locales say.
    const int statedLanguages = int(statesLanguage(a)) + int(statesLanguage(b));
    const int languageWeight = statedLanguages == 2 ? 10
        : statedLanguages == 1                      ? 5
        : (la > QLocale::C || lb > QLocale::C)      ? 2
                                                    : 0;

    // Script.
    const QLocale::Script sa = effectiveScript(a);
    const QLocale::Script sb = effectiveScript(b);
    const int scriptScore = sa != QLocale::AnyScript && sa == sb ? 100 : 0;
    const int statedScripts = int(a.script() != QLocale::AnyScript) + int(b.script() != QLocale::AnyScript);
    const int scriptWeight = statedScripts == 2                  ? 4
        : statedScripts == 1                                     ? 3
        : (sa != QLocale::AnyScript || sb != QLocale::AnyScript) ? 2
                                                                 : 0;

    // Country.
    const QLocale::Country ca = effectiveCountry(a);
    const QLocale::Country cb = effectiveCountry(b);
    int countryScore = 0;
    if (ca != QLocale::AnyCountry && cb != QLocale::AnyCountry) {
        // A different country still earns 20 when it is the default one for the other side's
        // language, as the United States is for British English.
        if (ca == cb)
            countryScore = 100;
        else if ((la > QLocale::C && defaultCountryForLanguage(la) == cb)
                 || (lb > QLocale::C && defaultCountryForLanguage(lb) == ca))
            countryScore = 20;
    }
    const int statedCountries =
        int(a.territory() != QLocale::AnyCountry) + int(b.territory() != QLocale::AnyCountry);
    const int countryWeight = statedCountries == 2                 ? 3
        : statedCountries == 1                                     ? 2
        : (ca != QLocale::AnyCountry || cb != QLocale::AnyCountry) ? 1
                                                                   : 0;

    const int weights = languageWeight + scriptWeight + countryWeight;
    // Nothing is known about either locale, so nothing differs; this also keeps the division below
    // from dividing by zero.
    if (weights == 0)
        return 100;
    // The weighted mean, rounded down. With everything stated, en_US against en_GB gives (100 * 10
    // + 100 * 4 + 20 * 3) / 17 = 85.
    return (languageScore * languageWeight + scriptScore * scriptWeight + countryScore * countryWeight)
        / weights;
}
