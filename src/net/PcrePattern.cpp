#include "net/PcrePattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace velmaru {
namespace {

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

} // namespace

void PcrePattern::CodeFree::operator()(pcre2_real_code_8* code) const {
    pcre2_code_free(code);
}

PcrePattern::PcrePattern(const char* pattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    FCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &errorCode,
                              &errorOffset, nullptr));
    if (!FCode)
        throw std::invalid_argument("pattern does not compile");
}

PcrePattern::~PcrePattern() = default;

std::optional<PcrePattern::Match> PcrePattern::find(const QByteArray& subject, qsizetype from,
                                                    int group) const {
    const std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
    const int found = pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                                  static_cast<PCRE2_SIZE>(subject.size()), static_cast<PCRE2_SIZE>(from), 0,
                                  data.get(), nullptr);
    if (found <= group)
        return std::nullopt;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
    const auto at = [offsets](int index) { return static_cast<qsizetype>(offsets[index]); };
    return Match{at(0), at(1) - at(0), at(2 * group), at(2 * group + 1) - at(2 * group)};
}

} // namespace velmaru
