// Which requests a session answers at once, on a thread that must not wait, and that those it
// declines leave the store and the audit log as they were: the run that follows on a worker
// answers them exactly as before.
#include "support/engine_fixture.h"

namespace hrztest {
namespace {

namespace p = hrz::protocol;
namespace wire = hrz::wire;
using Bytes = std::vector<std::uint8_t>;

Bytes SqlBody(const std::string& sql) {
  wire::BodyWriter body;
  body.PutLong(sql);
  return body.Finish();
}

Bytes Frame(p::Kind kind, const Bytes& body) {
  Bytes frame(p::kHeaderSize + body.size(), 0);
  frame[p::kClassByte] = kind.cls;
  frame[p::kGroupByte] = kind.group;
  frame[p::kCodeByte] = kind.code;
  std::copy(body.begin(), body.end(), frame.begin() + p::kHeaderSize);
  return frame;
}

TEST_F(EngineTest, OnlyBriefReadsAreAnsweredAtOnceAndDeclinedOnesChangeNothing) {
  auto bob = LoggedOn("bob", "bob-pw1");
  auto adm = LoggedOn("adm", kAdminPassword);
  const std::string audits = "select count(*) from SRV_LOG";
  const std::string name = "select CNAME from UUSR where NID = 309";
  struct Case {
    const char* what;
    hrzsrv::Session* session;
    p::Kind kind;
    Bytes body;
    bool atOnce;          // on SQLite; PostgreSQL answers nothing at once
    std::uint8_t status;  // as the run on a worker answers it
    int auditedByHandle;  // audit entries that run adds
  } cases[] = {
      {"select 1", bob.get(), p::kQuery, SqlBody("select 1"), true, p::kOk, 0},
      {"a key lookup", bob.get(), p::kQuery, SqlBody(name), true, p::kOk, 0},
      // The PostgreSQL store refuses and audits what its check cannot read.
      {"SQL that does not prepare", bob.get(), p::kQuery, SqlBody("selec 1"), true, p::kFailed,
       OnPostgres() ? 1 : 0},
      {"a malformed body", bob.get(), p::kQuery, Bytes{7}, true, p::kBadMessage, 0},
      {"a refused read", bob.get(), p::kQuery, SqlBody("select CHASH from SRV_PASSWORD"), false,
       p::kFailed, 1},
      {"a write sent as a query", adm.get(), p::kQuery,
       SqlBody("update UUSR set CNAME = 'renamed' where NID = 309"), false, p::kOk, 0},
      {"a scan longer than a moment", bob.get(), p::kQuery,
       SqlBody("with recursive c(x) as (select 1 union all select x + 1 from c "
               "where x < 1000000) select count(*) from c"),
       false, p::kOk, 0},
      {"a result larger than a moment", bob.get(), p::kQuery,
       SqlBody(OnPostgres() ? "select repeat('0', 100000)" : "select zeroblob(100000)"), false,
       p::kOk, 0},
      {"an execute", bob.get(), p::kExecute, SqlBody("select 1"), false, p::kOk, 0},
      {"the server's time", bob.get(), p::kServerTime, {}, false, p::kOk, 0},
  };
  for (const Case& c : cases) {
    const Bytes frame = Frame(c.kind, c.body);
    const std::string auditsBefore = StoreText(audits), nameBefore = StoreText(name);
    const std::optional<hrzsrv::Session::Outcome> atOnce = c.session->AnswerAtOnce(frame);
    EXPECT_EQ(atOnce.has_value(), c.atOnce && !OnPostgres()) << c.what;
    EXPECT_EQ(StoreText(audits), auditsBefore) << c.what;
    EXPECT_EQ(StoreText(name), nameBefore) << c.what;

    const Answer handled = SendRaw(*c.session, frame);
    EXPECT_EQ(handled.status, c.status) << c.what;
    EXPECT_EQ(std::stoi(StoreText(audits)) - std::stoi(auditsBefore), c.auditedByHandle) << c.what;
    if (atOnce) {
      ASSERT_GE(atOnce->reply.size(), p::kHeaderSize) << c.what;
      EXPECT_FALSE(atOnce->close) << c.what;
      EXPECT_EQ(atOnce->reply[p::kCodeByte], handled.status) << c.what;
      EXPECT_EQ(Bytes(atOnce->reply.begin() + p::kHeaderSize, atOnce->reply.end()), handled.body)
          << c.what;
    }
  }
  EXPECT_EQ(StoreText(name), "renamed") << "the write ran once it went to a worker";

  auto stranger = NewSession();
  EXPECT_FALSE(stranger->AnswerAtOnce(Frame(p::kQuery, SqlBody("select 1"))))
      << "a session without a store connection answers nothing at once";
}

}  // namespace
}  // namespace hrztest
