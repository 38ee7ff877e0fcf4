// A compiled condition over 10,000 to 1,000,000 elements, against SQLite evaluating the same WHERE
// clause over an in-memory table. Both counts are checked against the count known from the data
// before either side is timed.
#include "bench/bench_support.h"
#include "model/register_classes.h"
#include "platform/regional_settings.h"
#include "script/cond_creator.h"
#include "script/operator_tree.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Times two scans that answer one question over the same generated rows: an object scan that asks
// a compiled condition about each element, and a count query run by SQLite. Both draw their
// varying values from rowValues, so one expected count serves both. Each benchmark builds its
// data, prepares its condition or query once and makes a checked run before the loop, so the timed
// part holds evaluation alone. The two texts must stay equivalent: a change to one needs the same
// change in the other and in expectedMatches.
const char* const kCondition = "Plocha > 100 AND Nazev STARTSTEXT 'P'";
const char* const kQuery = "SELECT count(*) FROM Porost WHERE Plocha > 100 AND Nazev LIKE 'P%'";

// A stand with 20 published properties.
class TBenchStand : public kuv::TOwnerEntity {
  KUV_CLASS(TBenchStand)
public:
  int32_t FPlocha = 0, FVek = 0, FZakmeneni = 0, FBonita = 0, FEtaz = 0, FRok = 0;
  double FZasoba = 0, FVyska = 0, FTloustka = 0, FSklon = 0, FNadmVyska = 0;
  std::string FNazev, FLhc, FOddeleni, FDilec, FPorost, FSlt, FDrevina, FPoznamka, FVlastnik;
};

// The condition text refers to fields by the names published here. The order repeats the columns
// of the SQL table, with the two tested fields last on both sides.
KUV_IMPLEMENT_CLASS(TBenchStand, kuv::TOwnerEntity, "bench") {
  using T = TBenchStand;
  b.FieldString<&T::FLhc>("Lhc");
  b.FieldString<&T::FOddeleni>("Oddeleni");
  b.FieldString<&T::FDilec>("Dilec");
  b.FieldString<&T::FPorost>("Porost");
  b.FieldInteger<&T::FVek>("Vek");
  b.FieldInteger<&T::FZakmeneni>("Zakmeneni");
  b.FieldFloat<&T::FZasoba>("Zasoba");
  b.FieldFloat<&T::FVyska>("Vyska");
  b.FieldFloat<&T::FTloustka>("Tloustka");
  b.FieldInteger<&T::FBonita>("Bonita");
  b.FieldString<&T::FSlt>("Slt");
  b.FieldString<&T::FDrevina>("Drevina");
  b.FieldInteger<&T::FEtaz>("Etaz");
  b.FieldInteger<&T::FRok>("Rok");
  b.FieldFloat<&T::FSklon>("Sklon");
  b.FieldFloat<&T::FNadmVyska>("NadmVyska");
  b.FieldString<&T::FPoznamka>("Poznamka");
  b.FieldString<&T::FVlastnik>("Vlastnik");
  b.FieldInteger<&T::FPlocha>("Plocha");
  b.FieldString<&T::FNazev>("Nazev");
}

// The values of row i, shared by the elements and the table.
struct TRowValues {
  int32_t plocha;
  std::string nazev;
};

TRowValues rowValues(int i) {
  // The lower-case "paseka " makes the data exercise matching without regard to case. Row 6, for
  // example, gives 6 * 37 = 222 and "paseka 6", which must match 'P'.
  static const char* const prefixes[] = {"Porost ", "Louka ", "paseka ", "Remiz "};
  return {(i * 37) % 250, prefixes[i % 4] + std::to_string(i)};
}

// The number of rows the condition holds for, counted from the data itself (the name's first
// letter compared without case, as both sides do).
int64_t expectedMatches(int rows) {
  int64_t found = 0;
  for (int i = 0; i < rows; ++i) {
    const TRowValues v = rowValues(i);
    // Names starting with P or p fall on even i, where plocha runs through the even residues below
    // 250. Of these, 102 to 248 pass, so 74 of every 250 rows match: 2,960 for 10,000 rows.
    if (v.plocha > 100 && (v.nazev[0] == 'P' || v.nazev[0] == 'p')) ++found;
  }
  return found;
}

// Makes the given number of stands (the class registry and regional settings first).
std::unique_ptr<kuv::TEntity> stands(int rows) {
  // The static initializer runs on the first call only, so later benchmarks and sizes reuse the
  // registration.
  static const bool registered = [] {
    kuv::RegisterModelClasses();
    kuv::SetRegionalSettings(kuv::TRegionalSettings{',', "cs_CZ"});
    return true;
  }();
  (void)registered;
  auto h = std::make_unique<kuv::TEntity>();
  {
    for (int i = 0; i < rows; ++i) {
      auto* s = new TBenchStand;
      TRowValues v = rowValues(i);
      s->FPlocha = v.plocha;
      s->FNazev = v.nazev;
      // The constants and formulas from here on repeat the INSERT in BM_SqliteWhere; change them
      // together, or the two sides hold different data.
      s->FLhc = "Lhc";
      s->FOddeleni = std::to_string(i % 90);
      s->FDilec = "A";
      s->FPorost = "1";
      s->FVek = i % 120;
      s->FZakmeneni = 8;
      s->FZasoba = i * 0.5;
      s->FVyska = 21.5;
      s->FTloustka = 30;
      s->FBonita = 3;
      s->FSlt = "3S";
      s->FDrevina = "SM";
      s->FEtaz = 1;
      s->FRok = 2020;
      s->FSklon = 12;
      s->FNadmVyska = 540;
      s->FPoznamka = "";
      s->FVlastnik = "Obec";
      h->AddElement(s);
    }
  }
  return h;
}

void BM_CompiledCondition(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::unique_ptr<kuv::TEntity> holder = stands(rows);
  kuv::TCondCreator creator;
  creator.SetCommand(kCondition);
  creator.DoIt();
  // The cast is unchecked and keeps a null output null, so the test below has to come before count
  // uses the condition.
  std::unique_ptr<kuv::TCondition> condition(static_cast<kuv::TCondition*>(creator.GetOutput()));
  kuv::bench::RequireSame(condition != nullptr, "the condition did not compile");
  const auto count = [&] {
    int64_t found = 0;
    for (int i = 0; i < holder->Count(); ++i) {
      // One condition serves the whole scan: parameter 0 is pointed at the next element before
      // each evaluation.
      condition->SetParamItem(0, holder->At(i));
      found += condition->IsTrue() ? 1 : 0;
    }
    return found;
  };
  int64_t found = count();
  kuv::bench::RequireSame(found == expectedMatches(rows),
                          "the condition found " + std::to_string(found) + " stands, expected " +
                              std::to_string(expectedMatches(rows)));
  for (auto _ : state) {
    found = count();
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CompiledCondition)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

void check(int rc, sqlite3* db) {
  // One helper covers open, exec and prepare, which succeed with SQLITE_OK, and step, which
  // reports SQLITE_ROW or SQLITE_DONE.
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(db));
}

// One run of the prepared query: the number of matching rows.
[[gnu::noinline]] int64_t runQuery(sqlite3* db, sqlite3_stmt* query) {
  // The whole table scan happens in this step. A count(*) without grouping yields exactly one row,
  // holding 0 when nothing matches.
  check(sqlite3_step(query), db);
  int64_t found = sqlite3_column_int64(query, 0);
  // Resetting comes after the column is read, since it ends access to the row, and it lets the
  // next call run the statement from the start.
  sqlite3_reset(query);
  return found;
}

void BM_SqliteWhere(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  sqlite3* db = nullptr;
  check(sqlite3_open(":memory:", &db), db);
  check(sqlite3_exec(db,
                     "CREATE TABLE Porost (Lhc TEXT, Oddeleni TEXT, Dilec TEXT, Porost TEXT, "
                     "Vek INTEGER, Zakmeneni INTEGER, Zasoba REAL, Vyska REAL, Tloustka REAL, "
                     "Bonita INTEGER, Slt TEXT, Drevina TEXT, Etaz INTEGER, Rok INTEGER, "
                     "Sklon REAL, NadmVyska REAL, Poznamka TEXT, Vlastnik TEXT, "
                     "Plocha INTEGER, Nazev TEXT)",
                     nullptr, nullptr, nullptr),
        db);
  // One transaction round all inserts spares a separate commit for each row.
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO Porost VALUES ('Lhc', ?1, 'A', '1', ?2, 8, ?3, 21.5, "
                           "30, 3, '3S', 'SM', 1, 2020, 12, 540, '', 'Obec', ?4, ?5)",
                           -1, &insert, nullptr),
        db);
  for (int i = 0; i < rows; ++i) {
    TRowValues v = rowValues(i);
    std::string oddeleni = std::to_string(i % 90);
    // SQLITE_TRANSIENT has SQLite copy the text, as the strings live only for this pass of the
    // loop.
    sqlite3_bind_text(insert, 1, oddeleni.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, i % 120);
    sqlite3_bind_double(insert, 3, i * 0.5);
    sqlite3_bind_int(insert, 4, v.plocha);
    sqlite3_bind_text(insert, 5, v.nazev.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(insert), db);
    // A stepped statement must be reset before its parameters can be bound again for the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);

  sqlite3_stmt* query = nullptr;
  check(sqlite3_prepare_v2(db, kQuery, -1, &query, nullptr), db);
  int64_t found = runQuery(db, query);
  kuv::bench::RequireSame(found == expectedMatches(rows),
                          "SQLite found " + std::to_string(found) + " rows, expected " +
                              std::to_string(expectedMatches(rows)));
  for (auto _ : state) {
    found = runQuery(db, query);
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * rows);
  // The statement goes first, because sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  sqlite3_finalize(query);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteWhere)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000)->Arg(1000000);

} // namespace
