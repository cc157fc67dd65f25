#include "pg_client_connection.h"

#include <utility>

namespace hrzsrv {

PgClientConnection::PgClientConnection() = default;
PgClientConnection::~PgClientConnection() = default;

PgClientConnection::Lease::Lease(Lease&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)), lent_(other.lent_) {}

PgClientConnection::Lease::~Lease() {
  if (session_ != nullptr) session_->GiveBack();
}

PgClientConnection::Lease PgClientConnection::Borrow(PgClientPool& pool, pg::Connection& owner,
                                                     bool admin, std::chrono::milliseconds wait,
                                                     std::string* error) {
  {
    std::lock_guard lock(mutex_);
    pool_ = &pool;  // so that a client going wakes the wait below
  }
  std::unique_ptr<PgClientSql> client;
  const PgClientPool::Lent lent = pool.Borrow(
      owner, admin, wait, [this] { return gone_.load(); }, &client, error);
  std::lock_guard lock(mutex_);
  if (lent != PgClientPool::Lent::kLent) {
    pool_ = nullptr;
    return Lease(nullptr, lent);
  }
  // A client that went while the connection was found: its statement is refused at once.
  if (gone_) client->ClientGone();
  client_ = std::move(client);
  admin_ = admin;
  return Lease(this, lent);
}

void PgClientConnection::GiveBack() {
  std::unique_ptr<PgClientSql> client;
  PgClientPool* pool = nullptr;
  bool admin = false;
  {
    // Taken under the lock: once it is released, ClientGone can no longer reach the
    // connection, which may then run another session's statement.
    std::lock_guard lock(mutex_);
    client = std::move(client_);
    pool = std::exchange(pool_, nullptr);
    admin = admin_;
  }
  if (pool != nullptr) pool->GiveBack(admin, std::move(client));
}

void PgClientConnection::ClientGone() {
  gone_ = true;
  std::lock_guard lock(mutex_);
  if (client_) client_->ClientGone();
  if (pool_ != nullptr) pool_->Wake();
}

}  // namespace hrzsrv
