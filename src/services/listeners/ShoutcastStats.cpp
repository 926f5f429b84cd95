/*
 * Reads three listener counts from a SHOUTcast status page by finding each tag and reading the
 * short number that follows it.
 */
#include "services/listeners/ShoutcastStats.h"

#include "services/listeners/DecimalText.h"

#include <QString>

namespace velmaru {
namespace {

constexpr qsizetype kValueWindow = 10;

} // namespace

int shoutcastTagValue(const QByteArray& xml, const QByteArray& tag) {
    const qsizetype at = xml.indexOf(tag);
    if (at < 0)
        return 0;
    // For example "<PEAKLISTENERS>37</PEAKLISTENERS>" gives the window "37</PEAKLI", which is cut
    // at 2 to "37"; a value longer than 8 characters leaves no "</" in the window.
    const QByteArray window = xml.mid(at + tag.size(), kValueWindow);
    const qsizetype end = window.indexOf("</");
    if (end < 0)
        return 0;
    return decimalOrZero(QString::fromLatin1(window.left(end)));
}

ListenerCounts shoutcastCounts(const QByteArray& xml) {
    return {{ListenerCount::Listeners, shoutcastTagValue(xml, "<CURRENTLISTENERS>")},
            {ListenerCount::TotalListeners, shoutcastTagValue(xml, "<REPORTEDLISTENERS>")},
            {ListenerCount::MaxListeners, shoutcastTagValue(xml, "<PEAKLISTENERS>")}};
}

} // namespace velmaru
