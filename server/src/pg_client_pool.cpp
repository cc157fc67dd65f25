#include "pg_client_pool.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace hrzsrv {

PgClientPool::PgClientPool(std::string location, std::chrono::milliseconds limit,
                           std::size_t perRole)
    : location_(std::move(location)),
      limit_(limit),
      perRole_(perRole > 0 ? perRole
                           : std::max<std::size_t>(2, 2 * std::thread::hardware_concurrency())) {}

PgClientPool::~PgClientPool() = default;

PgClientPool::Lent PgClientPool::Borrow(pg::Connection& owner, bool admin,
                                        std::chrono::milliseconds wait,
                                        const std::function<bool()>& stop,
                                        std::unique_ptr<PgClientSql>* client, std::string* error) {
  Role& role = roles_[admin ? 1 : 0];
  const auto until = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop()) return Lent::kStopped;
    if (!role.idle.empty()) {
      *client = std::move(role.idle.back());
      role.idle.pop_back();
      return Lent::kLent;
    }
    if (role.open < perRole_) break;
    if (wait.count() <= 0) {
      role.returned.wait(lock);
    } else if (role.returned.wait_until(lock, until) == std::cv_status::timeout && !stop() &&
               role.idle.empty() && role.open >= perRole_) {
      return Lent::kBusy;
    }
  }
  // The place is taken before the connection opens, outside the lock, so that others wait
  // neither on the connect nor beyond the most.
  ++role.open;
  lock.unlock();
  *client = PgClientSql::Open(owner, location_, admin, limit_, error);
  if (*client) return Lent::kLent;
  lock.lock();
  --role.open;
  role.returned.notify_one();
  return Lent::kFailed;
}

void PgClientPool::GiveBack(bool admin, std::unique_ptr<PgClientSql> client) {
  if (!client) return;
  Role& role = roles_[admin ? 1 : 0];
  std::unique_ptr<PgClientSql> closing;  // closed outside the lock
  {
    std::lock_guard lock(mutex_);
    if (client->Reusable()) {
      role.idle.push_back(std::move(client));
    } else {
      closing = std::move(client);
      --role.open;
    }
  }
  role.returned.notify_one();
}

void PgClientPool::Wake() {
  std::lock_guard lock(mutex_);
  for (Role& role : roles_) role.returned.notify_all();
}

}  // namespace hrzsrv
