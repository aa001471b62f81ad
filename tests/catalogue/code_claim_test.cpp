// The claim a desk holds while it chooses a new clip's code and writes its row, on a catalogue file
// and on a server catalogue: the free code it finds, desks racing on connections and threads of their
// own, and a claim that is not let go.

#include "catalogue/code_claim.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "catalogue_fixture.h"
#include "data/database_error.h"

namespace {

QString codeText(qint64 n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); }

class CodeClaims : public ::testing::TestWithParam<data::Backend> {
protected:
    void SetUp() override { SKIP_WITHOUT_CATALOGUE(file); }
    catalogue_testing::CatalogueFile file{GetParam()};
};

TEST_P(CodeClaims, TheFirstFreeCodeSkipsWhatTheCatalogueAndTheCallerHold) {
    struct Case {
        const char* name;
        std::vector<int> inCatalogue;
        int takenRun;  // codes 1 to this are in the catalogue too
        std::vector<int> alsoTaken;
        qint64 from;
        qint64 expected;
    } cases[] = {
        {"nothing taken", {}, 0, {}, 5, 5},
        {"codes in the catalogue are passed over", {5, 6, 8}, 0, {}, 5, 7},
        {"codes below the start do not matter", {2, 3}, 0, {}, 2, 4},
        {"the caller's own refusals are passed over too", {5}, 0, {6, 7}, 5, 8},
        {"a long run of taken codes, beyond one look", {}, 70, {}, 1, 71},
        {"a long run ending in the caller's refusal", {}, 70, {71}, 1, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file.exec("delete from clips");
        std::vector<int> taken = c.inCatalogue;
        for (int n = 1; n <= c.takenRun; ++n) taken.push_back(n);
        // A clip whose code is not a number never gets in the way.
        QStringList rows{"('ABC', 'clip ABC')"};
        for (int n : taken) rows << QString("('%1', 'clip')").arg(codeText(n));
        file.exec("insert into clips (CODIGO, TITULO) values " + rows.join(", "));

        data::Connection connection;
        connection.open(file.path());
        catalogue::CodeClaim claim(connection);
        const std::vector<int> refused = c.alsoTaken;
        const qint64 n = claim.firstFree(c.from, codeText, [&](qint64 m) {
            return std::find(refused.begin(), refused.end(), m) != refused.end();
        });
        EXPECT_EQ(n, c.expected);
        claim.commit();
    }
}

// Two desks, each on a connection and a thread of its own, choose and write new codes as fast as
// they can, each starting its search from the first code as a desk with a stale list would: no code
// is ever chosen twice, and every row is kept.
TEST_P(CodeClaims, TwoDesksRacingNeverChooseTheSameCode) {
    constexpr int kRounds = 40;
    struct Desk {
        QStringList codes;
        QString failure;
    };
    Desk desks[2];
    const auto work = [&](Desk* desk) {
        try {
            data::Connection connection;
            connection.open(file.path());
            for (int i = 0; i < kRounds; ++i) {
                catalogue::CodeClaim claim(connection);
                const QString code = codeText(claim.firstFree(1, codeText));
                QSqlQuery insert(connection.database());
                insert.prepare("insert into clips (CODIGO, TITULO) values (?, ?)");
                insert.addBindValue(code);
                insert.addBindValue(QStringLiteral("clip ") + code);
                if (!insert.exec()) throw data::DatabaseError(insert.lastError().text().toStdString());
                claim.commit();
                desk->codes << code;
            }
        } catch (const std::exception& error) {
            desk->failure = QString::fromUtf8(error.what());
        }
    };
    std::thread first(work, &desks[0]);
    std::thread second(work, &desks[1]);
    first.join();
    second.join();

    for (const Desk& desk : desks) {
        ASSERT_EQ(desk.failure, "");
        EXPECT_EQ(desk.codes.size(), kRounds);
    }
    const QStringList all = desks[0].codes + desks[1].codes;
    const QSet<QString> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size()) << all.join(' ').toStdString();
    EXPECT_EQ(file.scalar("select count(distinct CODIGO) from clips").toInt(), 2 * kRounds);
    EXPECT_EQ(file.scalar("select max(CODIGO) from clips").toString(), codeText(2 * kRounds));
}

// A desk that holds the claim and never lets it go (hung, or stopped in a debugger) makes another
// desk's claim fail within seconds, saying why, instead of freezing it.
TEST_P(CodeClaims, AClaimHeldElsewhereFailsWithinSecondsAndFreesWhenLetGo) {
    data::Connection holder;
    holder.open(file.path());
    auto held = std::make_unique<catalogue::CodeClaim>(holder);

    data::Connection waiter;
    waiter.open(file.path());
    QElapsedTimer clock;
    clock.start();
    QString why;
    try {
        catalogue::CodeClaim claim(waiter);
    } catch (const data::DatabaseError& error) {
        why = QString::fromUtf8(error.what());
    }
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(why.contains("busy") || why.contains("locked")) << why.toStdString();

    held.reset();
    catalogue::CodeClaim claim(waiter);
    EXPECT_EQ(claim.firstFree(1, codeText), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, CodeClaims, catalogue_testing::kBackends, catalogue_testing::backendName);

}  // namespace
