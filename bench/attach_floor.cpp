// The floor of the wait after Enter at the login: a fresh process attaches the database through
// the client library the program uses, with the program's character set, and runs one query to
// its first row. The library's start at the first attach (the engine, its character-set
// libraries) counts, as it does at the program's first login; loading the library into the
// process does not, as the program has it loaded from its start.
//
//   bench_attach_floor DATABASE TIMES_FILE
//
// Appends "floor <ms> <processor ms>" to TIMES_FILE; exits with 1 when the attach or the query
// failed.
#include <ibase.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

double Ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

bool Failed(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0) {
        isc_print_status(status);
        return true;
    }
    return false;
}

void AddText(std::string &dpb, char item, const char *text)
{
    dpb += item;
    dpb += char(std::strlen(text));
    dpb += text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "bench_attach_floor DATABASE TIMES_FILE\n");
        return 2;
    }
    std::string dpb(1, char(isc_dpb_version1));
    AddText(dpb, isc_dpb_user_name, "SYSDBA");
    AddText(dpb, isc_dpb_lc_ctype, "UTF8");
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;

    const double start = Ms(CLOCK_MONOTONIC);
    const double startProcessor = Ms(CLOCK_PROCESS_CPUTIME_ID);
    if (isc_attach_database(status, 0, argv[1], &db, short(dpb.size()), dpb.data()), Failed(status))
        return 1;
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr), Failed(status))
        return 1;
    if (isc_dsql_allocate_statement(status, &db, &stmt), Failed(status))
        return 1;
    alignas(XSQLDA) char area[XSQLDA_LENGTH(1)] = {};
    auto *out = reinterpret_cast<XSQLDA *>(area);
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    if (isc_dsql_prepare(status, &tr, &stmt, 0, "SELECT DBVERSION FROM EINSTELLUNGEN", SQL_DIALECT_V6, out), Failed(status))
        return 1;
    ISC_INT64 value = 0;
    short isNull = 0;
    out->sqlvar[0].sqltype = SQL_INT64 + 1;
    out->sqlvar[0].sqlscale = 0;
    out->sqlvar[0].sqllen = sizeof value;
    out->sqlvar[0].sqldata = reinterpret_cast<char *>(&value);
    out->sqlvar[0].sqlind = &isNull;
    if (isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, nullptr), Failed(status))
        return 1;
    if (isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out) != 0)
        return 1;
    const double ms = Ms(CLOCK_MONOTONIC) - start;
    const double processorMs = Ms(CLOCK_PROCESS_CPUTIME_ID) - startProcessor;

    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    isc_detach_database(status, &db);
    FILE *f = std::fopen(argv[2], "a");
    if (!f)
        return 1;
    std::fprintf(f, "floor %.3f %.3f\n", ms, processorMs);
    std::fclose(f);
    return value > 0 ? 0 : 1;
}
