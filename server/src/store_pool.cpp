#include "store_pool.h"

#include <utility>

namespace hrzsrv {

StorePool::StorePool(std::string location, std::size_t keepIdle)
    : location_(std::move(location)), keepIdle_(keepIdle) {}

std::unique_ptr<StoreDb> StorePool::Borrow(std::string* error) {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<StoreDb> db = std::move(idle_.back());
      idle_.pop_back();
      return db;
    }
  }
  return OpenStoreDb(location_, false, error);
}

void StorePool::GiveBack(std::unique_ptr<StoreDb> db) {
  if (!db || !db->ResetForReuse()) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < keepIdle_) idle_.push_back(std::move(db));
}

}  // namespace hrzsrv
