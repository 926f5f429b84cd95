// Design templates come from files anybody may hand the DJ, and post fields from the log: the page
// parts are built from both. Input: a template, then the six fields of a log line, separated by 0x01.
#include "board/pages/PageParts.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmaru::board;
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList pieces = input.split(QChar(0x01));
    const QString templ = pieces.takeFirst();
    const QStringList& fields = pieces;
    const int postCount = static_cast<int>(fields.value(0).size() % 1000);

    const QString head = pageHead(templ, fields.value(1), postCount, Viewer::Listener, QString());
    const QString ownerHead = pageHead(templ, fields.value(1), postCount, Viewer::Owner, fields.value(2));
    const QString listenerPost = postBlock(templ, fields, Viewer::Listener, true);
    const QString ownerPost = postBlock(templ, fields, Viewer::Owner, false);
    const QString form = postForm(templ, fields.value(1), fields.value(2), Viewer::Listener);

    // Only the owner view gets delete links and the owner's write address. Pieces may join into
    // anything, so this holds for inputs without the letter that address ends in.
    const QString owners = QStringLiteral("tavik://");
    if (!input.contains(QLatin1Char('k')) &&
        (head.contains(owners) || listenerPost.contains(owners) || form.contains(owners)))
        std::abort();
    // The form escapes what it is filled in with: no markup of the name survives.
    if (!templ.contains(QLatin1Char('<')) && !fields.value(1).isEmpty() &&
        postForm(templ, fields.value(1), QString(), Viewer::Listener).contains(QLatin1Char('<')))
        std::abort();
    (void)ownerHead;
    (void)ownerPost;
    return 0;
}
