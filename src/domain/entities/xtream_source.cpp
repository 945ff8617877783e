/*
 * Turns a credential source into its stored name and back; both directions must keep the same
 * spellings, or saved values stop being recognised.
 */
#include "domain/entities/xtream_source.h"

QString xtreamSourceName(XtreamSource source)
{
    return source == XtreamSource::managed ? QStringLiteral("managed") : QStringLiteral("manual");
}

std::optional<XtreamSource> xtreamSourceFromName(const QString &name)
{
    if (name == QLatin1String("manual"))
        return XtreamSource::manual;
    if (name == QLatin1String("managed"))
        return XtreamSource::managed;
    return std::nullopt;
}
