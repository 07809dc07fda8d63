// Fuzzes the translation file: any content is either refused with a reason or
// parsed into sets that, written out again, read back as the same sets; and
// the store that loads such a file into the window survives whatever it holds;
// the same file grown past the size limit is refused unread.
//
// Input: the content of Vandrel.sib.

#include "fuzz_support.h"

#include "i18n/fake_window.h"
#include "i18n/translation_file.h"
#include "i18n/translation_store.h"

#include <algorithm>

using namespace vandrel;
using namespace vandrel::i18n;

namespace {

bool sameTable(const TranslationTable& a, const TranslationTable& b)
{
    if (a.languageCount != b.languageCount)
        return false;
    for (int s = 0; s < kSectionCount; ++s) {
        const QList<TranslationRow>& rowsA = a.rows(Section(s));
        const QList<TranslationRow>& rowsB = b.rows(Section(s));
        if (rowsA.size() != rowsB.size())
            return false;
        for (qsizetype i = 0; i < rowsA.size(); ++i) {
            if (rowsA[i].key != rowsB[i].key || rowsA[i].cells != rowsB[i].cells)
                return false;
        }
    }
    return true;
}

bool sameSets(const QList<TranslationSet>& a, const QList<TranslationSet>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].windowClass != b[i].windowClass || a[i].languageNames != b[i].languageNames ||
            !sameTable(a[i].table, b[i].table))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content = fuzz::bytesOf(data, size);
    QString error;
    const std::optional<QList<TranslationSet>> sets = parseTranslationFile(content, &error);
    if (!sets) {
        FUZZ_CHECK(!error.isEmpty());
    } else {
        for (const TranslationSet& set : *sets) {
            FUZZ_CHECK(set.table.languageCount == set.languageNames.size());
            for (int s = 0; s < kSectionCount; ++s) {
                for (const TranslationRow& row : set.table.rows(Section(s)))
                    FUZZ_CHECK(!row.key.isEmpty() && row.cells.size() == set.table.languageCount);
            }
        }
        const QByteArray written = formatTranslationFile(*sets);
        QString again;
        const std::optional<QList<TranslationSet>> reread = parseTranslationFile(written, &again);
        FUZZ_CHECK(reread.has_value());
        FUZZ_CHECK(sameSets(*sets, *reread));
        FUZZ_CHECK(formatTranslationFile(*reread) == written);
    }

    // A file that parses is loaded by the store and each of its languages
    // applied to the window. (Only then: reading the file costs a 4 MiB
    // buffer, which would slow the search tenfold for nothing.)
    if (!sets || content.size() > kMaxTranslationFileSize)
        return 0;
    const QString path = fuzz::scratchFile(content, QString::fromLatin1(kTranslationFileName));
    TranslationStore store;
    testing::FakeWindow window;
    const LoadResult loaded = store.LoadAllFromFile(path, window);
    FUZZ_CHECK(!loaded.failed());
    // One byte past the limit (sparse: nothing is written) and nothing of it
    // is read, nor applied.
    {
        FUZZ_CHECK(QFile::resize(path, kMaxTranslationFileSize + 1));
        TranslationStore untouched;
        testing::FakeWindow other;
        const LoadResult tooLarge = untouched.LoadAllFromFile(path, other);
        FUZZ_CHECK(tooLarge.failed() && tooLarge.error.reason == TranslationFileError::Reason::TooLarge);
        FUZZ_CHECK(other.changes == 0);
    }
    if (loaded.status == LoadResult::Status::Loaded) {
        for (int n = 1; n <= std::min(store.NumOfLanguages(), 4); ++n) {
            store.SetActiveLanguage(n, window);
            store.GetTextOrDefault(QStringLiteral("IDS_86"));
        }
    }
    return 0;
}
