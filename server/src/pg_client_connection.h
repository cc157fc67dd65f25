// A session's side of client SQL on a PostgreSQL store: it borrows a connection of its user's
// client role (the administrator's or the other) from the engine's pool for one statement and
// gives it back after, so that a logoff or a logon as someone else leaves nothing of the
// previous user with the session; the rights the statement runs with are written for the
// connection it borrowed. A client that goes stops its own statement, no other.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "pg_client_pool.h"

namespace hrzsrv {

class PgClientConnection {
 public:
  PgClientConnection();
  ~PgClientConnection();
  PgClientConnection(const PgClientConnection&) = delete;
  PgClientConnection& operator=(const PgClientConnection&) = delete;

  // A connection borrowed for one statement, given back when the lease ends.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    ~Lease();
    Lease& operator=(Lease&&) = delete;
    PgClientPool::Lent lent() const { return lent_; }
    // The connection while lent() is kLent; null otherwise.
    PgClientSql* get() const { return session_ != nullptr ? session_->client_.get() : nullptr; }

   private:
    friend class PgClientConnection;
    Lease(PgClientConnection* session, PgClientPool::Lent lent) : session_(session), lent_(lent) {}
    PgClientConnection* session_;  // null unless a connection is lent
    PgClientPool::Lent lent_;
  };

  // Borrows a connection of the administrator's role or the other from pool, waiting at
  // most wait (zero or less: however long) while all are lent; kStopped when the client has
  // gone. error holds the reason of kFailed. owner is the session's store connection,
  // outside a transaction. One lease at a time.
  Lease Borrow(PgClientPool& pool, pg::Connection& owner, bool admin,
               std::chrono::milliseconds wait, std::string* error);
  // The client has gone: its statement, if one runs, stops, and later ones are refused.
  // Safe from any thread.
  void ClientGone();

 private:
  void GiveBack();

  std::mutex mutex_;  // guards client_, pool_ and admin_: ClientGone comes from another thread
  PgClientPool* pool_ = nullptr;  // while the session waits for or holds a connection
  std::unique_ptr<PgClientSql> client_;
  bool admin_ = false;  // the role client_ logged on as
  std::atomic<bool> gone_{false};
};

}  // namespace hrzsrv
