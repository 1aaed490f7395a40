#pragma once

#include <memory>
#include <string>
#include <string_view>

// Unicode normal forms and transliteration to ASCII through ICU, for the case codes "an"
// (NFC), "ad" (NFD) and "aa" ("Ünïcødé Straße" -> "Unicode Strasse"). Runs of bytes that are
// not UTF-8 stay as they are and where they are; every other run is converted on its own.
class UnicodeForm {
public:
    enum class Form { composed, decomposed, ascii };

    explicit UnicodeForm(Form form);
    ~UnicodeForm();
    UnicodeForm(const UnicodeForm &) = delete;
    UnicodeForm &operator=(const UnicodeForm &) = delete;

    void apply(std::string_view name, std::string &out);

private:
    // Appends the valid UTF-8 run converted; the run unchanged where ICU fails.
    void convertRun(std::string_view run, std::string &out);

    Form form_;
    void *transliterator_ = nullptr;  // ascii only: this object's own UTransliterator clone
    std::u16string text_, converted_; // reused between names
};
