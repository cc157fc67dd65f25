// The connections of a PostgreSQL store that the sessions of one engine share. A session
// holds one for the length of a request only, so that a server keeps as many connections as
// it runs requests at once, not one per user logged on: a database allows some hundred.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store_db.h"

namespace hrzsrv {

class StorePool {
 public:
  // Lends connections to the store at location, keeping at most keepIdle between requests.
  StorePool(std::string location, std::size_t keepIdle);

  // An idle connection, or a new one; null with the reason in error when none can be opened.
  std::unique_ptr<StoreDb> Borrow(std::string* error);
  // Takes a connection back after a request. It waits for the next one when it can be made as
  // it was opened; one that broke or was left in a transaction is closed.
  void GiveBack(std::unique_ptr<StoreDb> db);

 private:
  const std::string location_;
  const std::size_t keepIdle_;
  std::mutex mutex_;  // guards idle_
  std::vector<std::unique_ptr<StoreDb>> idle_;
};

}  // namespace hrzsrv
