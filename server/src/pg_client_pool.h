// Client SQL's connections on a PostgreSQL store, shared by the sessions of one engine: at most
// a fixed number per client role, each lent to one session for one statement, so that many
// logged-on clients need few connections of the database (docs/postgresql.md).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pg_client_sql.h"

namespace hrzsrv {

class PgClientPool {
 public:
  // Connections to the database of location, at most perRole of each role (zero: twice the
  // machine's hardware threads), their statements stopped after limit.
  PgClientPool(std::string location, std::chrono::milliseconds limit, std::size_t perRole);
  ~PgClientPool();
  PgClientPool(const PgClientPool&) = delete;
  PgClientPool& operator=(const PgClientPool&) = delete;

  enum class Lent { kLent, kBusy, kStopped, kFailed };
  // A connection of the administrator's role or the other: an idle one, one opened while
  // fewer than the most are open, or else the first given back within wait (zero or less:
  // however long it takes). kStopped when stop() turns true meanwhile, which Wake() makes
  // the waiters ask; kFailed with the reason in error when none can open. owner is the
  // engine's connection to the database, outside a transaction.
  Lent Borrow(pg::Connection& owner, bool admin, std::chrono::milliseconds wait,
              const std::function<bool()>& stop, std::unique_ptr<PgClientSql>* client,
              std::string* error);
  // Takes a connection back for the next borrower; one that broke, or whose client went
  // while it ran, is closed instead and its place freed.
  void GiveBack(bool admin, std::unique_ptr<PgClientSql> client);
  // Makes the waiters of Borrow ask their stop() again.
  void Wake();

 private:
  struct Role {
    std::vector<std::unique_ptr<PgClientSql>> idle;
    std::size_t open = 0;              // idle, lent, and being opened
    std::condition_variable returned;  // one was given back or a place freed
  };

  const std::string location_;
  const std::chrono::milliseconds limit_;
  const std::size_t perRole_;
  std::mutex mutex_;
  Role roles_[2];  // [0] the other role, [1] the administrator's
};

}  // namespace hrzsrv
