// Opening and saving a 10,000-record profile, next to the floor of an open
// (table hex decoding and libmcrypt's cipher, nothing else); prints the
// ratios at the end.
#include "bench_support.h"
#include "crypto/aes.h"
#include "crypto/text_cipher.h"
#include "shell/clock.h"
#include "shell/error_log.h"
#include "shell/message_service.h"
#include "store/history_file.h"
#include "store/history_keeper.h"
#include "store/profile_store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#ifdef HAVE_MCRYPT
#include "floor_decryption.h"
#endif

#include <QFile>
#include <QTemporaryDir>

using namespace tavrino;

namespace {

using tavrino::bench::bigFile;
using Env = tavrino::bench::BigStore;

#ifdef HAVE_MCRYPT
// The floor of an open: every line hex-decoded through a table and
// decrypted by libmcrypt's rijndael-256, initialised once for the key.
void BM_Floor(benchmark::State& state) {
    // The file is split and trimmed once, outside the timed loop, so only hex decoding and
    // decryption are measured. Every line goes through the decryption, including the empty one
    // after a final newline.
    const QByteArray file = bigFile();
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    bench::FloorDecryption floor;
    for (auto _ : state) {
        // The sizes are added up and passed to DoNotOptimize so that the compiler cannot drop the
        // decryption whose result is otherwise unused.
        qint64 bytes = 0;
        for (const QByteArray& hex : lines)
            bytes += static_cast<qint64>(
                floor
                    .line(reinterpret_cast<const unsigned char*>(hex.constData()),
                          static_cast<std::size_t>(hex.size()))
                    .size());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
#endif

// Decrypts the same lines with the project's own AES on its own, without TextCipher. The key is
// the part before the first '|' of what tryDecrypt gives for the first two lines, and its UTF-16
// bytes are given straight to AES.
void BM_BareDecryption(benchmark::State& state) {
    const QByteArray file = bigFile();
    const QList<QByteArray> lines = file.split('\n');
    TextCipher cipher;
    const QString line1 = QString::fromLatin1(lines[1].trimmed());
    const QString key = cipher.tryDecrypt(QString::fromLatin1(lines[0].trimmed()), line1)
                            .text.section(QLatin1Char('|'), 0, 0);
    const QByteArray keyBytes = TextCipher::utf16Bytes(key);
    AES aes;
    for (auto _ : state) {
        qint64 bytes = 0;
        // Starts at 1 and skips empty lines, so the first line, and the empty element after a
        // final newline, are never decrypted in the timed loop.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray hex = lines[i].trimmed();
            if (hex.isEmpty()) continue;
            bytes += aes.DecryptData(QByteArray::fromHex(hex), keyBytes).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareDecryption)->Unit(benchmark::kMillisecond);

// Each iteration reads the whole profile again through env.waiting. A failed read marks the run as
// an error through SkipWithError. The record count is reported once, after the loop.
void BM_Open(benchmark::State& state) {
    Env env;
    for (auto _ : state) {
        env.waiting.read(false);
        if (!env.profile.ProfileLoaded) state.SkipWithError("not loaded");
    }
    state.counters["records"] = static_cast<double>(env.profile.Records.count());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The profile is read once before timing, so each iteration saves the same, unchanged profile.
void BM_Save(benchmark::State& state) {
    Env env;
    env.waiting.read(false);
    for (auto _ : state) {
        env.waiting.save();
        if (!env.profile.ProfileSaved) state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// One record's password changed, then saved: what a save of an edit costs.
void changeOneRecord(Profile& profile, int round) {
    // at runs over 1 to count. With 10,000 records, round 1 gives 2, round 9,999 gives 10,000 and
    // round 10,000 gives 1. Removing and inserting at the same position keeps the order of the
    // records.
    const qsizetype at = 1 + round % profile.Records.count();
    PasswordRecord r = PasswordRecord::fromLine(profile.Records.item(at));
    // The password differs in every round, so each save carries a real change.
    r[PasswordRecord::Password] = QStringLiteral("bench %1").arg(round);
    profile.Records.remove(at);
    profile.Records.insert(at, r.toLine());
}

void BM_SaveEdit(benchmark::State& state) {
    Env env;
    env.waiting.read(false);
    // round is incremented before use, so the first edit is round 1 and no two saves write the
    // same password.
    int round = 0;
    for (auto _ : state) {
        changeOneRecord(env.profile, ++round);
        env.waiting.save();
        if (!env.profile.ProfileSaved) state.SkipWithError("not saved");
    }
}
// The process's CPU: a save writes its history on a thread of its own.
BENCHMARK(BM_SaveEdit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The store keeping a full history: ten earlier versions of each of the
// 10,000 records, as one tidied batch beside the profile.
struct HistoryEnv : Env {
    // As a member of the derived struct, keeper is built after Env, so the cipher and clock it is
    // given already exist. It is attached to the store before the first read.
    HistoryKeeper keeper{cipher, clock};
    qint64 historyBytes = 0;
    HistoryEnv() {
        store.setHistoryKeeper(&keeper);
        waiting.read(false);
        HistoryFormat::Batch full;
        const QByteArray file = bigFile();
        // Both ends of the batch carry the file's digest and the profile's current change stamp,
        // so the batch describes the profile as it is on disk.
        full.fromDigest = full.toDigest = HistoryFormat::digestOf(file);
        full.fromStamp = full.toStamp = profile.ChangeStamp;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // v runs from 10 down to 1, so the oldest versions (30 days back) come first and the
        // newest (3 days back) last: 10 × 10,000 = 100,000 versions in all.
        for (int v = 10; v >= 1; --v)
            for (const QString& line : profile.Records.lines()) {
                PasswordRecord r = PasswordRecord::fromLine(line);
                r[PasswordRecord::Password] += QStringLiteral(" (earlier %1)").arg(v);
                full.versions.append({RecordVersion::Replaced, r.toLine(),
                                      RecordHistory::recordKey(line), now.addDays(-3 * v),
                                      QStringLiteral("bench@host")});
            }
        SecretBytes key;
        // newHeader fills key, and the batch is encoded with that same key, so the header must be
        // made first.
        QByteArray bytes = HistoryFormat::newHeader({cipher}, key);
        bytes += HistoryFormat::encodeBatch(full, key);
        historyBytes = bytes.size();
        QFile out(HistoryFile::pathFor(profile.ProfilePath));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }
};

void BM_SaveEditWithHistory(benchmark::State& state) {
    HistoryEnv env;
    int round = 0;
    for (auto _ : state) {
        changeOneRecord(env.profile, ++round);
        env.waiting.save();
        if (!env.profile.ProfileSaved) state.SkipWithError("not saved");
    }
    state.counters["history MB"] = double(env.historyBytes) / (1024 * 1024);
}
// Saves between two tidies (measured apart below).
BENCHMARK(BM_SaveEditWithHistory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The save that tidies it: every version read, the rules applied, all of it
// written anew.
void BM_SaveThatTidiesTheHistory(benchmark::State& state) {
    HistoryEnv env;
    int round = 0;
    for (auto _ : state) {
        changeOneRecord(env.profile, ++round);
        // The retention alternates between 366 days (odd rounds) and 365 days (even rounds), so
        // the rules differ on every save.
        env.keeper.setRules(HistoryRules{10, 365 + round % 2, 90}); // a change of rules tidies
        env.waiting.save();
        if (!env.profile.ProfileSaved) state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SaveThatTidiesTheHistory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_OpenWithHistory(benchmark::State& state) {
    HistoryEnv env;
    for (auto _ : state) {
        env.waiting.read(false);
        if (!env.profile.ProfileLoaded) state.SkipWithError("not loaded");
    }
}
BENCHMARK(BM_OpenWithHistory)->Unit(benchmark::kMillisecond);

// The same profile sealed: the header read, one Argon2id derivation of the
// login, the whole content decrypted and read.
void BM_SealedOpen(benchmark::State& state) {
    // The profile is converted once, before timing. Each iteration forgets the keys first, so
    // every logIn derives the key again instead of reusing it.
    Env env;
    env.waiting.read(false);
    if (!env.waiting.convertTo(true)) state.SkipWithError("not sealed");
    for (auto _ : state) {
        env.store.forgetKeys();
        env.waiting.read(false);
        if (!env.store.logIn(QStringLiteral("bulk"), QStringLiteral("Big pass 1"), {}))
            state.SkipWithError("not opened");
    }
    state.counters["records"] = static_cast<double>(env.profile.Records.count());
}
BENCHMARK(BM_SealedOpen)->Unit(benchmark::kMillisecond);

void BM_SealedSave(benchmark::State& state) {
    Env env;
    env.waiting.read(false);
    if (!env.waiting.convertTo(true)) state.SkipWithError("not sealed");
    for (auto _ : state) {
        env.waiting.save();
        if (!env.profile.ProfileSaved) state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SealedSave)->Unit(benchmark::kMillisecond);

} // namespace

// Each entry is a label, then the benchmark whose time is divided, then the one it is divided by.
// "open / floor", for example, is BM_Open over BM_Floor.
int main(int argc, char** argv) {
    return tavrino::bench::runWithRatios(argc, argv,
                                         {{"open / floor (goal <= 1.5)", "BM_Open", "BM_Floor"},
                                          {"save / open (goal <= 2)", "BM_Save", "BM_Open"},
                                          {"sealed open / open", "BM_SealedOpen", "BM_Open"},
                                          {"sealed save / save", "BM_SealedSave", "BM_Save"},
                                          {"save with history / save (goal <= 1.3)",
                                           "BM_SaveEditWithHistory", "BM_SaveEdit"},
                                          {"tidying save / save", "BM_SaveThatTidiesTheHistory",
                                           "BM_SaveEdit"},
                                          {"open with history / open (goal <= 1.3)",
                                           "BM_OpenWithHistory", "BM_Open"}});
}
