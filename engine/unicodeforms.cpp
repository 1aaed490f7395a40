/*
 * Rewrites names into composed, decomposed or ASCII form with ICU. apply() splits a name into runs
 * of valid UTF-8, which convertRun() takes through UTF-16 and back, and invalid bytes, which it
 * copies as they are. A run that cannot be converted is also kept unchanged, so no error reaches
 * the caller. The ASCII form needs a transliterator, cloned for each object from one shared
 * prototype.
 */
#include "engine/unicodeforms.h"

#include "engine/utf8.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {

// Latin-ASCII turns Latin letters into ASCII (ß -> ss, æ -> ae); other scripts become Latin
// first, and accents left over after decomposing are dropped.
constexpr char16_t asciiRules[] = u"NFD; Any-Latin; Latin-ASCII; [:Nonspacing Mark:] Remove; NFC";

// Opening the rules costs milliseconds; every form clones the one opened first.
const UTransliterator *prototype()
{
    // Opened on first use and kept, with null remembered too, so rules that failed to open are not
    // tried again.
    static UTransliterator *const opened = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        UTransliterator *t =
            utrans_openU(asciiRules, -1, UTRANS_FORWARD, nullptr, 0, &where, &status);
        return U_SUCCESS(status) ? t : nullptr;
    }();
    return opened;
}

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::int32_t capacityOf(const std::u16string &s)
{
    // ICU takes capacities as 32-bit signed numbers; a larger buffer throws here instead of being
    // narrowed to a wrong size.
    if (s.size() > std::size_t(INT32_MAX))
        throw std::bad_alloc();
    return std::int32_t(s.size());
}

} // namespace

UnicodeForm::UnicodeForm(Form form) : form_(form)
{
    if (form_ != Form::ascii)
        return;
    if (const UTransliterator *p = prototype()) {
        UErrorCode status = U_ZERO_ERROR;
        transliterator_ = utrans_clone(p, &status);
        // Without a transliterator the object still works: convertRun() then leaves runs with
        // non-ASCII characters as they are.
        if (U_FAILURE(status))
            transliterator_ = nullptr;
    }
}

UnicodeForm::~UnicodeForm()
{
    if (transliterator_)
        utrans_close(static_cast<UTransliterator *>(transliterator_));
}

void UnicodeForm::apply(std::string_view name, std::string &out)
{
    out.clear();
    // Each round takes a valid run, then the invalid bytes after it. A valid "é", a stray 0xFF and
    // "b" become a run, a copied byte and another run.
    for (std::size_t i = 0; i < name.size();) {
        std::size_t j = i;
        for (std::size_t len; j < name.size() && (len = utf8::sequenceLength(name, j)) != 0;)
            j += len;
        if (j > i)
            convertRun(name.substr(i, j - i), out);
        for (i = j; i < name.size() && utf8::sequenceLength(name, i) == 0; ++i)
            out += name[i];
    }
}

void UnicodeForm::convertRun(std::string_view run, std::string &out)
{
    // ASCII is its own NFC, NFD and transliteration.
    if (isAscii(run) || run.size() > std::size_t(INT32_MAX / 4)) {
        // Overlong runs also leave here, before their size is narrowed to 32 bits for ICU.
        out.append(run);
        return;
    }
    // ICU calls do nothing when status already holds a failure, so one status can pass through all
    // the steps and be judged at the end.
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    text_.resize(run.size() + 1); // never more UTF-16 units than UTF-8 bytes
    u_strFromUTF8(text_.data(), capacityOf(text_), &length, run.data(), std::int32_t(run.size()),
                  &status);
    const char16_t *result = text_.data();
    // A buffer still too small after the last round leaves the run as it is.
    bool fitted = false;
    if (U_SUCCESS(status) && form_ != Form::ascii) {
        const UNormalizer2 *normalizer = form_ == Form::composed ? unorm2_getNFCInstance(&status)
                                                                 : unorm2_getNFDInstance(&status);
        converted_.resize(std::size_t(length) * 4 + 16);
        // On overflow unorm2_normalize() returns the length it needs, so a second round with that
        // much room is enough.
        for (int round = 0; U_SUCCESS(status) && round < 2; ++round) {
            const std::int32_t needed =
                unorm2_normalize(normalizer, text_.data(), length, converted_.data(),
                                 capacityOf(converted_), &status);
            if (status != U_BUFFER_OVERFLOW_ERROR) {
                length = needed;
                fitted = true;
                break;
            }
            status = U_ZERO_ERROR;
            converted_.resize(std::size_t(needed) + 1);
        }
        result = converted_.data();
    } else if (U_SUCCESS(status)) {
        if (!transliterator_)
            status = U_MISSING_RESOURCE_ERROR;
        converted_.resize(std::size_t(length) * 4 + 16);
        // The transliterator works in place and may have changed part of the buffer before
        // overflowing, so each round copies the source again. It has four times the room of the
        // last: 10 units get 56, 224, 896, then 3584.
        for (int round = 0; U_SUCCESS(status) && round < 4; ++round) {
            std::copy(text_.data(), text_.data() + length, converted_.data());
            std::int32_t done = length, limit = length;
            utrans_transUChars(static_cast<UTransliterator *>(transliterator_), converted_.data(),
                               &done, capacityOf(converted_), 0, &limit, &status);
            if (status != U_BUFFER_OVERFLOW_ERROR) {
                length = done;
                fitted = true;
                break;
            }
            status = U_ZERO_ERROR;
            converted_.resize(converted_.size() * 4);
        }
        result = converted_.data();
    }
    if (!fitted)
        status = U_BUFFER_OVERFLOW_ERROR;
    // Remembers where this run begins in out, so a failed conversion back can be cut off before
    // the original run is appended.
    const std::size_t mark = out.size();
    if (U_SUCCESS(status)) {
        // One UTF-16 unit needs at most three UTF-8 bytes, as a surrogate pair takes four for its
        // two units.
        out.resize(mark + std::size_t(length) * 3 + 1);
        std::int32_t bytes = 0;
        u_strToUTF8(out.data() + mark, std::int32_t(out.size() - mark), &bytes, result, length,
                    &status);
        out.resize(U_SUCCESS(status) ? mark + std::size_t(bytes) : mark);
    }
    if (U_FAILURE(status))
        out.append(run);
}
