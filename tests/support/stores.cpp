#include "support/stores.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "hrzserver/pg_db.h"
#include "hrzserver/pg_store.h"
#include "sqlite_store_db.h"
#include "store.h"
#include "support/pg_cluster.h"

namespace hrztest {

bool CreateBareStore(const std::string& path, std::string* why) {
  std::unique_ptr<hrzsrv::StoreDb> db = hrzsrv::OpenSqliteStoreDb(path, true, why);
  return db != nullptr && hrzsrv::CreateSchema(*db, "not-a-hash", why);
}

void CopySampleStore(const std::string& path) {
  static TempDir templateDir;
  static const std::string templatePath = [] {
    std::string file = templateDir.File("sample.db");
    char error[256] = {};
    EXPECT_EQ(XCliDB_CreateStore(file.c_str(), kAdminPassword, 1, error, sizeof error), 1) << error;
    return file;
  }();
  std::filesystem::copy_file(templatePath, path);
}

Connection TryLogon(const std::string& location, const char* code, const char* password) {
  char error[256] = {};
  Connection db(XCliDB_Open(location.c_str(), error, sizeof error));
  int status = 0;
  if (db && XCliDB_Logon(db.get(), code, password, 260101, &status, nullptr, 0) != 1) {
    db.reset();
  }
  return db;
}

std::string QueryText(tagXCliDB* db, const std::string& sql) {
  XCliGenRS rs(db);
  if (!rs.Open(1, sql.c_str()) || rs.IsEOF()) return "<none>";
  char text[512];
  if (!rs.GetFieldValue(0, XCLI_TYPE_TEXT, text, sizeof text)) return "<unreadable>";
  return text;
}

bool IsPostgresLocation(const std::string& store) {
  return store.starts_with("postgresql://");
}

namespace {

// Which kind of store the tests run on: HRZ_TEST_STORE=postgresql, or SQLite.
bool PostgresWanted() {
  const char* kind = std::getenv("HRZ_TEST_STORE");
  return kind != nullptr && std::string(kind) == "postgresql";
}

}  // namespace

std::string SampleStoreUnderTest(const std::string& path) {
  CopySampleStore(path);
  if (!PostgresWanted()) return path;
  std::string location, error;
  NewTestDatabase(&location);
  if (location.empty()) return {};
  if (!hrzsrv::MigrateToPostgres(path, location, nullptr, &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  return location;
}

namespace {

// The connection to the PostgreSQL store a test reads and writes straight, kept from one call
// to the next (each test has a database of its own), its private tables in reach.
hrzsrv::pg::Connection* PgStore(const std::string& location) {
  static std::string opened;
  static std::unique_ptr<hrzsrv::pg::Connection> connection;
  if (connection && opened == location) return connection.get();
  std::string error;
  connection = hrzsrv::pg::Connection::Open(location, &error);
  opened = location;
  EXPECT_TRUE(connection) << error;
  if (!connection) return nullptr;
  const hrzsrv::pg::Result path = connection->Exec(
      "SET search_path = public, " + connection->QuoteIdentifier(hrzsrv::kPgPrivateSchema));
  EXPECT_TRUE(path.ok()) << path.error();
  return connection.get();
}

// A real as SQLite writes it: fifteen significant digits, and ".0" on a whole number.
std::string SqliteRealText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string written = text;
  if (std::isfinite(value) && written.find_first_of(".en") == std::string::npos) written += ".0";
  return written;
}

std::vector<std::vector<StoreCell>> PgTable(const std::string& location, const std::string& sql) {
  namespace pg = hrzsrv::pg;
  std::vector<std::vector<StoreCell>> rows;
  pg::Connection* db = PgStore(location);
  if (db == nullptr) return rows;
  const pg::Result result = db->Exec(sql);
  EXPECT_TRUE(result.ok()) << sql << ": " << result.error();
  for (int r = 0; r < result.Rows(); ++r) {
    std::vector<StoreCell>& row = rows.emplace_back();
    for (int c = 0; c < result.Columns(); ++c) {
      StoreCell& cell = row.emplace_back();
      if (result.IsNull(r, c)) continue;
      switch (result.ColumnType(c)) {
        case pg::kInt2Oid:
        case pg::kInt4Oid:
        case pg::kInt8Oid:
          cell = {SQLITE_INTEGER, result.Text(r, c)};
          break;
        case pg::kBoolOid:
          cell = {SQLITE_INTEGER, result.View(r, c) == "t" ? "1" : "0"};
          break;
        case pg::kFloat4Oid:
        case pg::kFloat8Oid:
        case pg::kNumericOid:
          cell = {SQLITE_FLOAT, SqliteRealText(std::strtod(result.Text(r, c).c_str(), nullptr))};
          break;
        case pg::kByteaOid:
          cell = {SQLITE_BLOB, result.Bytes(r, c)};
          break;
        default:
          cell = {SQLITE_TEXT, result.Text(r, c)};
      }
    }
  }
  return rows;
}

std::vector<std::vector<StoreCell>> SqliteTable(const std::string& path, const std::string& sql) {
  std::vector<std::vector<StoreCell>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // The server may still be closing a session's connection, which checkpoints the store.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* stmt = nullptr;
    const bool prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
    EXPECT_TRUE(prepared) << sql << ": " << sqlite3_errmsg(db);
    while (prepared && sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<StoreCell>& row = rows.emplace_back();
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const int type = sqlite3_column_type(stmt, c);  // before the text conversion
        const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        row.push_back({type, std::string(text ? text : "", sqlite3_column_bytes(stmt, c))});
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace

std::vector<std::vector<StoreCell>> StoreTable(const std::string& store, const std::string& sql) {
  return IsPostgresLocation(store) ? PgTable(store, sql) : SqliteTable(store, sql);
}

std::vector<std::string> StoreRows(const std::string& store, const std::string& sql) {
  std::vector<std::string> rows;
  for (const std::vector<StoreCell>& cells : StoreTable(store, sql)) {
    std::string row;
    for (const StoreCell& cell : cells) row += std::to_string(cell.type) + ":" + cell.text + "|";
    rows.push_back(row);
  }
  return rows;
}

std::string StoreList(const std::string& store, const std::string& sql,
                      const std::string& separator) {
  std::string list;
  for (const std::vector<StoreCell>& row : StoreTable(store, sql)) {
    if (!list.empty()) list += separator;
    if (!row.empty()) list += row.front().text;
  }
  return list;
}

void WriteStore(const std::string& store, const std::string& sql) {
  if (IsPostgresLocation(store)) {
    hrzsrv::pg::Connection* db = PgStore(store);
    ASSERT_NE(db, nullptr);
    const hrzsrv::pg::Result result = db->ExecScript(sql);
    EXPECT_TRUE(result.ok()) << sql << ": " << result.error();
    return;
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string BytesLiteral(const std::string& store, const std::string& hex) {
  return IsPostgresLocation(store) ? "'\\x" + hex + "'::bytea" : "x'" + hex + "'";
}

std::string HexOf(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 0x0f];
  }
  return hex;
}

void SetPrivilege(const std::string& store, int nid, const std::string& marks, int grantor) {
  std::string entry;  // little-endian
  for (int i = 0; i < 4; ++i) entry += static_cast<char>((grantor >> (8 * i)) & 0xff);
  std::string grantors;
  for (std::size_t i = 0; i < marks.size(); ++i) grantors += entry;
  WriteStore(store, "insert into SRV_PRIVILEGE(NID, CPVG, BGRANTORS) values(" +
                        std::to_string(nid) + ", '" + marks + "', " +
                        BytesLiteral(store, HexOf(grantors)) +
                        ") on conflict(NID) do update set CPVG = excluded.CPVG, "
                        "BGRANTORS = excluded.BGRANTORS");
}

std::string ViaName(const ::testing::TestParamInfo<Via>& info) {
  return info.param == Via::kEmbedded ? "Embedded" : "Tcp";
}

int CountEntries(const std::string& folder) {
  std::error_code ignored;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ignored);
       it != std::filesystem::directory_iterator(); it.increment(ignored)) {
    ++count;
  }
  return count;
}

void UseConfigFolder(const std::string& folder) {
  std::filesystem::create_directories(folder);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

void TrustServer(const std::string& location) {
  char fingerprint[XCLI_FINGERPRINT_SIZE], error[256] = {};
  ASSERT_EQ(XCliDB_CheckServer(location.c_str(), fingerprint, nullptr, error, sizeof error),
            XCLI_SERVER_NEW)
      << error;
  ASSERT_EQ(XCliDB_PinServer(location.c_str(), fingerprint, error, sizeof error), 1) << error;
}

std::unique_ptr<hrzsrv::TcpServer> StartTlsServer(hrzsrv::Engine& engine, const std::string& store,
                                                  hrzsrv::ServerOptions options) {
  std::string error;
  EXPECT_TRUE(hrzsrv::LoadTlsIdentity(store, &options.tls, &error)) << error;
  auto server = hrzsrv::TcpServer::Start(engine, options, &error);
  EXPECT_TRUE(server) << error;
  return server;
}

void ClientTest::SetUp() {
  store_ = SampleStoreUnderTest(dir_.File("store.db"));
  if (IsSkipped()) return;
  ASSERT_FALSE(store_.empty());
  if (GetParam() == Via::kEmbedded) {
    location_ = store_;
    return;
  }
  // The sample's locked user is locked today, whichever transport finds out.
  clock_->now = std::time(nullptr);
  std::string error;
  engine_ = hrzsrv::Engine::Open(store_, clock_, &error);
  ASSERT_TRUE(engine_) << error;
  server_ = StartTlsServer(*engine_, store_);
  ASSERT_TRUE(server_);
  location_ = "tcp://127.0.0.1:" + std::to_string(server_->port());
  UseConfigFolder(dir_.File("config"));
  TrustServer(location_);
}

void ClientTest::TearDown() {
  if (server_) server_->Stop();
}

Connection ClientTest::Open() {
  char error[256] = {};
  Connection db(XCliDB_Open(location_.c_str(), error, sizeof error));
  EXPECT_TRUE(db) << error;
  return db;
}

Connection ClientTest::LogonAs(const char* code, const char* password) {
  Connection db = Open();
  int status = 0;
  if (db) {
    EXPECT_EQ(XCliDB_Logon(db.get(), code, password, 260101, &status, nullptr, 0), 1)
        << code << " status " << status;
  }
  return db;
}

void SampleStoreTest::SetUp() {
  const std::string path = dir_.File("store.db");
  CopySampleStore(path);
  char error[256] = {};
  db_.reset(XCliDB_Open(path.c_str(), error, sizeof error));
  ASSERT_TRUE(db_) << error;
  int status = 0;
  ASSERT_EQ(XCliDB_Logon(db(), "adm", kAdminPassword, 260101, &status, nullptr, 0), 1)
      << "status " << status;
}

void SampleStoreTest::Exec(const std::string& sql) {
  ASSERT_EQ(XCliDB_ExecuteSQL(db(), sql.c_str(), 0, 0), 1) << sql;
}

}  // namespace hrztest
