#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

struct pcre2_real_code_8;

namespace velmaru {

// A compiled PCRE2 pattern matched against bytes (UTF-8 text is matched byte by byte).
class PcrePattern {
public:
    // A pattern that does not compile is a programming error: std::invalid_argument.
    explicit PcrePattern(const char* pattern);
    ~PcrePattern();
    PcrePattern(const PcrePattern&) = delete;
    PcrePattern& operator=(const PcrePattern&) = delete;

    struct Match {
        qsizetype start = 0; // of the whole match, in bytes
        qsizetype length = 0;
        qsizetype groupStart = 0; // of the group asked for
        qsizetype groupLength = 0;
    };
    // The first match at or after `from`, with the span of capture group `group`.
    std::optional<Match> find(const QByteArray& subject, qsizetype from = 0, int group = 0) const;

private:
    struct CodeFree {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::unique_ptr<pcre2_real_code_8, CodeFree> FCode;
};

} // namespace velmaru
