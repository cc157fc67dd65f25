#include "rights.h"

#include "engine_state.h"
#include "store.h"

namespace hrzsrv {
namespace {

// What one statement reads of a record for one catalogue code.
struct PrivilegeRead {
  bool userFound = false;  // the record is in UUSR
  bool deleted = false;    // and carries the deleted state
  bool catalogued = false;
  PrivilegeFlags flags;
};

// The record's state, the code's position in the catalogue and the mark at that position on
// the record and every department and role above it, in one statement: a row each, told
// apart by the first column.
PrivilegeRead ReadPrivilege(StoreDb& db, int nid, std::string_view code) {
  Statement read(
      db,
      "WITH RECURSIVE up(n) AS (SELECT CAST(?1 AS BIGINT) UNION SELECT b.NPID FROM UUSRBM b "
      "JOIN up ON b.NCID = up.n WHERE b.NPID > 0) "
      "SELECT 0, NSTAT, NULL FROM UUSR WHERE NID = ?1 "
      "UNION ALL SELECT 1, NFNCHR, NULL FROM UUSRFN WHERE CCODE = ?2 "
      "UNION ALL SELECT 2, NULL, upper(substr(p.CPVG, CAST(f.NFNCHR AS INTEGER), 1)) FROM up "
      "JOIN SRV_PRIVILEGE p ON p.NID = up.n JOIN UUSRFN f ON f.CCODE = ?2 AND f.NFNCHR >= 1");
  read.Bind(1, std::int64_t{nid}).Bind(2, code);
  PrivilegeRead result;
  while (read.Row()) {
    switch (read.Int(0)) {
      case 0:
        result.userFound = true;
        result.deleted = !read.IsNull(1) && read.Int(1) == kDeletedState;
        break;
      case 1:
        result.catalogued = !read.IsNull(1) && read.Int(1) >= 1;
        break;
      default: {
        const std::string mark = read.Text(2);
        if (mark == "M") result.flags.modify = result.flags.view = true;
        if (mark == "V") result.flags.view = true;
      }
    }
  }
  return result;
}

}  // namespace

std::optional<PrivilegeFlags> PrivilegeOf(StoreDb& db, int nid, std::string_view code) {
  const PrivilegeRead read = ReadPrivilege(db, nid, code);
  if (!read.catalogued) return std::nullopt;
  return read.flags;
}

Rights RightsOf(StoreDb& db, const SessionState& session) {
  Rights rights;
  if (!session.LoggedOn()) return rights;
  const PrivilegeRead read = ReadPrivilege(db, session.userNid, "UUSR");
  // A user deleted while its session is open keeps the session but loses every right.
  if (!read.userFound || read.deleted) return rights;
  rights.userNid = session.userNid;
  rights.admin = session.IsAdmin();
  rights.manager = read.flags.modify;
  return rights;
}

bool MayEditPrivileges(StoreDb& db, const SessionState& session) {
  if (session.IsAdmin()) return true;
  if (!session.LoggedOn()) return false;
  const PrivilegeFlags flags =
      PrivilegeOf(db, session.userNid, "UFUNCPVG").value_or(PrivilegeFlags{});
  return flags.view || flags.modify;
}

}  // namespace hrzsrv
