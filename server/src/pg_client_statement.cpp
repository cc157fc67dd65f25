// Client SQL on a PostgreSQL store: the session's statement runs on its connection as a client
// role, and what it came to is answered and audited as on SQLite.
#include <optional>
#include <vector>

#include "audit.h"
#include "client_statement.h"
#include "engine_state.h"
#include "hrzserver/log.h"
#include "pg_client_sql.h"
#include "rights.h"

namespace hrzsrv {
namespace {

using Status = PgClientOutcome::Status;

// A failure of the server's side: logged, and answered without its details, as a failed
// store is on SQLite.
ClientSqlOutcome ServerError(const SessionState& session, const std::string& error) {
  Log(LogLevel::Error, "client SQL", {{"peer", session.peer}, {"reason", error}});
  return ClientSqlOutcome::Stopped(protocol::kServerError);
}

// The rights changes the client connection's statements committed, taken from the store in
// the transaction that writes their audit rows: should it fail, they stay for the next write.
// The statement itself has committed already, so a failure is answered as on SQLite but
// cannot undo it.
bool KeepRightsChanges(Context& context, PgClientSql& client) {
  Transaction transaction(context.db());
  std::vector<RightsNote> notes;
  return transaction.ok() && client.TakeNotes(*context.db().postgres(), &notes) &&
         WriteRightsChanges(context, notes) && transaction.Commit();
}

}  // namespace

ClientSqlOutcome RunPgClientSql(Context& context, const std::string& sql,
                                wire::ResultSetWriter* result) {
  SessionState& session = context.session;
  pg::Connection& owner = *context.db().postgres();
  std::string error;
  // Held to the end: the connection's rights notes are taken before another session can
  // borrow it. The wait for one is bounded as the statement itself is.
  const PgClientConnection::Lease lease =
      session.pgClient.Borrow(*context.engine.pgClients, owner, session.IsAdmin(),
                              context.engine.limits.statementTimeLimit, &error);
  switch (lease.lent()) {
    case PgClientPool::Lent::kLent:
      break;
    case PgClientPool::Lent::kBusy:
      return ClientSqlOutcome::Stopped(protocol::kTimeLimit);
    case PgClientPool::Lent::kStopped:
      return ClientSqlOutcome::Failure(kPgClientGone);
    case PgClientPool::Lent::kFailed:
      return ServerError(session, error);
  }
  PgClientSql* client = lease.get();
  const PgClientOutcome outcome = client->Run(owner, RightsOf(context.db(), session), sql, result);
  if (outcome.refusal) {
    AuditClientSqlRefusal(context, sql, outcome.refusal->table, outcome.refusal->target,
                          outcome.refusal->reason);
  }
  // Only a statement that wrote can have left rights changes; most write none, and are
  // answered without taking the writers' turn.
  if (outcome.wrote) {
    const std::optional<bool> noted = client->HasNotes(owner);
    if (!noted) return ServerError(session, "the rights changes of client SQL cannot be read");
    if (*noted && !KeepRightsChanges(context, *client)) {
      return ClientSqlOutcome::Failure("the audit log cannot be written");
    }
  }
  switch (outcome.status) {
    case Status::kDone:
      return ClientSqlOutcome::Done(outcome.changes);
    case Status::kTimedOut:
      return ClientSqlOutcome::Stopped(protocol::kTimeLimit);
    case Status::kTooLarge:
      return ClientSqlOutcome::Stopped(protocol::kResultTooLarge);
    case Status::kStoreFailed:
      return ServerError(session, outcome.error);
    case Status::kFailed:
    case Status::kStopped:
      break;
  }
  return ClientSqlOutcome::Failure(outcome.error);
}

}  // namespace hrzsrv
