// Synchronising the models with dBase tables: the script tools, the frame their forms share, and
// the form of the cadastre model with its run.
#pragma once

#include "cadastre/owners.h"
#include "forest/forest_model.h"
#include "model/element_ref.h"
#include "model/tools.h"
#include "platform/dbase_file.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TEntity;
class TOwnerEntity;
class TSortedEntity;
class Tgis_Katastr;
class Tgis_ParcelModel;
class Tgis_Parcela;
class Tgis_ParcelaCast;

// The frame of the synchronisation forms: the table chosen in ed_TableName
// (opened when the text names an existing file; the lamp p_Dioda is lime
// while it is open), its column names offered in every column choice, the
// protocol switch, the progress and the counts of what was not found. The
// state of every control is held here, so that a run needs no shown window;
// a choice is addressed by its control's name ("ed_PARCIS"), a switch by
// its check box's ("cb_TestOnly"). Made by its tool, which it refers back
// to (Tool: sender of the protocol lines, owner of the lists of a run).
class TSynchronizeTableForm {
public:
  TSynchronizeTableForm(TTool* tool, const std::string& caption);
  virtual ~TSynchronizeTableForm();
  TSynchronizeTableForm(const TSynchronizeTableForm&) = delete;
  TSynchronizeTableForm& operator=(const TSynchronizeTableForm&) = delete;

  const std::string& Caption() const { return FCaption; }
  TTool* Tool() const { return FTool; }

  // ed_TableName: the lamp turns red; a text that names an existing file
  // opens that table (closing the previous one) and fills the choices.
  const std::string& GetTableName() const { return FTableNameText; }
  void SetTableName(const std::string& text);
  // SpeedButton1: the open-file dialog; a confirmed file becomes the text.
  void ChooseTable();
  bool LampLime() const { return FLampLime; }
  TDbfTable& Table() { return FTable; }
  const std::vector<std::string>& FieldList() const { return FFieldList; }
  void FillFieldList();

  // The column choices: the text (empty: not synchronised) and the items.
  std::string Column(const std::string& name) const;
  void SetColumn(const std::string& name, const std::string& text);
  const std::vector<std::string>& ColumnItems(const std::string& name) const;
  // Check boxes and their click handlers.
  bool Checked(const std::string& name) const;
  virtual void SetChecked(const std::string& name, bool value);
  // Edits other than the table's (the names of the free property pairs).
  std::string EditText(const std::string& name) const;
  void SetEditText(const std::string& name, const std::string& text);
  // Captions, visibility and enabling of labels and controls as the
  // switches leave them.
  std::string ControlCaption(const std::string& name) const;
  bool ControlVisible(const std::string& name) const;
  bool ControlEnabled(const std::string& name) const;
  // The control that took the focus last (after a refused Check).
  const std::string& Focused() const { return FFocused; }

  bool GetProtocol() const { return FProtocol; }
  const std::string& ErrText() const { return FErr; }
  int32_t GaugeMax() const { return FGaugeMax; }
  int32_t GaugePosition() const { return FGaugePosition; }

  // BitBtn1 "Hobluj!": Check, then the run when it agrees.
  void Hobluj();
  // BitBtn2 "Zavřít".
  void Close() { FModalResult = 1; }
  virtual bool Check();
  virtual void DoIt() = 0;
  // Shows the form modally: a window of the controls when the windowing
  // layer runs, else through the user interface, where the caller drives
  // it.
  virtual int32_t ShowModal();
  // Told when the run's counts or progress changed (the window follows).
  std::function<void()> OnRunChanged;

  // The columns this form offers, in the order FillFieldList fills them.
  virtual std::vector<std::string> columnNames() const = 0;
  // The option check boxes a frame window shows below the choices (name,
  // caption), in order.
  virtual std::vector<std::pair<std::string, std::string>> optionChecks() const { return {}; }

protected:
  bool requireColumn(const std::string& control, const std::string& name);
  void refuse(const std::string& message, const std::string& focus);
  // A protocol line (message 8 with the tool as sender).
  void protocol(const std::string& line);
  // Values of the current record by the column's choice; a choice naming
  // no field raises the table's error.
  int64_t columnInteger(const std::string& control);
  std::string columnText(const std::string& control);
  double columnFloat(const std::string& control);
  bool columnBoolean(const std::string& control);
  bool given(const std::string& control) const { return !Column(control).empty(); }
  void setCaption(const std::string& name, const std::string& caption) {
    FCaptions[name] = caption;
  }
  void setVisible(const std::string& name, bool visible) { FVisible[name] = visible; }
  void setEnabled(const std::string& name, bool enabled) { FEnabled[name] = enabled; }
  void setErr(const std::string& text) {
    FErr = text;
    if (OnRunChanged) OnRunChanged();
  }
  void setGauge(int32_t max, int32_t position) {
    FGaugeMax = max;
    FGaugePosition = position;
    if (OnRunChanged) OnRunChanged();
  }

  std::map<std::string, bool> FChecks;
  std::map<std::string, std::string> FEdits;

private:
  TTool* FTool;
  std::string FCaption;
  std::string FTableNameText;
  bool FLampLime = false;
  TDbfTable FTable;
  std::vector<std::string> FFieldList;
  std::map<std::string, std::string> FColumns;
  std::map<std::string, std::vector<std::string>> FItems;
  std::map<std::string, std::string> FCaptions;
  std::map<std::string, bool> FVisible, FEnabled;
  std::string FFocused;
  bool FProtocol = false;
  std::string FErr;
  int32_t FGaugeMax = 0, FGaugePosition = 0;
  int32_t FModalResult = 0;
};

// The cadastral-table form: a record addresses a parcel group (cb_SKP), a
// cadastral area (cb_Kat), every part of an aID (cb_ByID) or a parcel and
// optionally some of its parts, and writes its property columns there or,
// with cb_TestOnly, lists the differences. The lists of a run ("Nown",
// "Nown PK", "Multi PK", "PCs", "PARS") are children of the tool while it
// lasts; a run that stops on an error still ends: the model's FullTest goes
// off, the lists are freed and a protocol line names the record.
class TSynchronize_Table_ParcelModel_Form : public TSynchronizeTableForm {
public:
  explicit TSynchronize_Table_ParcelModel_Form(TTool* tool);
  ~TSynchronize_Table_ParcelModel_Form() override;

  Tgis_ParcelModel* GetParcelModel() const { return FParcelModel.Get(); }
  // Also refills combo_KU: one item per area ("name Nazev").
  void SetParcelModel(Tgis_ParcelModel* value);
  const std::vector<std::string>& KatastrItems() const { return FKatastrTexts; }
  // combo_KU's chosen item (-1: none).
  int32_t GetKatastrIndex() const { return FKatastrIndex; }
  void SetKatastrIndex(int32_t index) { FKatastrIndex = index; }
  Tgis_Katastr* GetOneKU() const { return FOneKU.Get(); }
  TEntity* GetLayerForSelect() const { return FLayerForSelect.Get(); }
  void SetLayerForSelect(TEntity* value) { FLayerForSelect = value; }

  void SetChecked(const std::string& name, bool value) override;
  bool Check() override;
  void DoIt() override;
  int32_t ShowModal() override;

protected:
  std::vector<std::string> columnNames() const override;

private:
  struct TRun;
  void recordOfGroups(TRun& run);
  void recordOfAreas(TRun& run);
  void recordByID(TRun& run);
  void recordOfParcel(TRun& run);
  void endReport(TRun& run);
  void select(TRun& run, TElement* element);
  // The aID group of "PARS" (the empty aID's group too), nil when none.
  static TOwnerEntity* aIDGroup(TRun& run, const std::string& aID);
  // An aID or parcel that the model lacks: counted, shown in l_Err as
  // "Nenalezeno <n><what>" and (unless cb_NoKUV) written to the protocol.
  void elementMissing(TRun& run, const char* what, const std::string& line);
  // The property columns (and in the aID context the address columns).
  void applyByID(TRun& run, Tgis_ParcelaCast* part, const std::string& aID);
  void applyToParts(TRun& run, Tgis_Parcela* parcel, const std::vector<Tgis_ParcelaCast*>& parts);
  void applyToParcel(TRun& run, Tgis_Parcela* parcel);
  // The parcel's Kultura and PUPFL columns, alike in every context.
  void applyKultura(TRun& run, Tgis_Parcela* parcel);
  void applyPUPFL(TRun& run, Tgis_Parcela* parcel);
  // A difference of compare-only mode: the record's header line once, then
  // label, kind, " DB " value, " KUV " value (while the protocol is on).
  void differ(TRun& run, const std::string& label, const char* kind, const std::string& db,
              const std::string& kuv);
  void compareInteger(TRun& run, const std::string& label, const char* kind, int64_t db,
                      int64_t kuv);
  void compareFloat(TRun& run, const std::string& label, const char* kind, double db, double kuv);
  void compareText(TRun& run, const std::string& label, const char* kind, const std::string& db,
                   const std::string& kuv);
  void compareBoolean(TRun& run, const std::string& label, const char* kind, bool db, bool kuv);

  TElementRef<Tgis_ParcelModel> FParcelModel;
  TElementRef<Tgis_Katastr> FOneKU;
  TElementRef<TEntity> FLayerForSelect;
  std::vector<std::string> FKatastrTexts;
  std::vector<TElementRef<Tgis_Katastr>> FKatastrs;
  int32_t FKatastrIndex = -1;
};

// The form of the forest model: a record addresses a sub-compartment, a
// stand (ed_POR) or a stand group (ed_POR and ed_PSK) and writes the free
// property pairs (Edit1/ed_1 .. Edit5/ed_5) into the stand groups there, or
// with cb_CHeck compares them. The lists "Solved" and "NotSolved" of a run
// stay children of the tool. cb_BZL skips the stand groups numbered above
// the limit ed_BZL (99 to 10000).
class TSynchronize_TABLE_ForestModel_Form : public TSynchronizeTableForm {
public:
  explicit TSynchronize_TABLE_ForestModel_Form(TTool* tool);
  Tgis_ForestModel* GetForestModel() const { return FForestModel.Get(); }
  void SetForestModel(Tgis_ForestModel* value) { FForestModel = value; }
  bool Check() override;
  void DoIt() override;
  int32_t ShowModal() override;
  std::vector<std::string> columnNames() const override;
  std::vector<std::pair<std::string, std::string>> optionChecks() const override;
  // The limit of ed_BZL, held within the spin edit's range.
  int32_t GetBZLLimit() const;
  // The number of a stand group: the first run of decimal digits in its
  // name, whatever stands before it (0 without one).
  static int32_t GroupNumber(const std::string& name);

private:
  TElementRef<Tgis_ForestModel> FForestModel;
};

// The form of the owner list: a record names an owner by number and gives
// its kind, code, names, address and comment; cb_CreateNew creates the
// owners the list lacks. Names, address and comment are read with the
// table's conversion as the BDETransLiterate option sets it.
class TSynchronize_TABLE_Majitele_Form : public TSynchronizeTableForm {
public:
  explicit TSynchronize_TABLE_Majitele_Form(TTool* tool);
  Tgis_Majitele* GetMajitele() const { return FMajitele.Get(); }
  void SetMajitele(Tgis_Majitele* value) { FMajitele = value; }
  bool Check() override;
  void DoIt() override;
  int32_t ShowModal() override;
  std::vector<std::string> columnNames() const override;
  std::vector<std::pair<std::string, std::string>> optionChecks() const override;

private:
  std::string convertedText(const std::string& control);
  TElementRef<Tgis_Majitele> FMajitele;
};

// The script tools: each owns its form, made with the tool and freed with
// it, so that the table and the choices stay between two runs.
class TSynchronize_Table_Model : public TTool {
  KUV_CLASS(TSynchronize_Table_Model)
public:
  void DoIt() override;
  const std::string& GetTableName() const { return FTableName; }
  void SetTableName(const std::string& value) { FTableName = value; }
  bool GetErrorsToProtocol() const { return FErrorsToProtocol; }
  void SetErrorsToProtocol(bool value) { FErrorsToProtocol = value; }

protected:
  // The first child of that class of the object model's "DATA", else the
  // first of that class in one of its groups; `found` says whether "DATA"
  // exists.
  static TElement* dataChild(const TClass& cls, bool& found);

  std::string FTableName;
  bool FErrorsToProtocol = false;
};

class TSynchronize_Table_ParcelModel : public TSynchronize_Table_Model {
  KUV_CLASS(TSynchronize_Table_ParcelModel)
public:
  TSynchronize_Table_ParcelModel();
  ~TSynchronize_Table_ParcelModel() override;
  void DoIt() override;

  TSynchronize_Table_ParcelModel_Form* Form() const { return FForm.get(); }
  Tgis_ParcelModel* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(Tgis_ParcelModel* value);
  TEntity* GetLayerForSelect() const { return FLayerForSelect.Get(); }
  void SetLayerForSelect(TEntity* value) { FLayerForSelect = value; }

  std::string Fdb_KatastrPropertyName, Fdb_ParcisPropertyName, Fdb_ParpodPropertyName,
      Fdb_DruhParcelyPropertyName;

private:
  std::unique_ptr<TSynchronize_Table_ParcelModel_Form> FForm;
  TElementRef<Tgis_ParcelModel> FParcelModel;
  TElementRef<TEntity> FLayerForSelect;
};

class TSynchronize_Table_ForestModel : public TSynchronize_Table_Model {
  KUV_CLASS(TSynchronize_Table_ForestModel)
public:
  TSynchronize_Table_ForestModel();
  ~TSynchronize_Table_ForestModel() override;
  void DoIt() override;
  TSynchronize_TABLE_ForestModel_Form* Form() const { return FForm.get(); }
  Tgis_ForestModel* GetForestModel() const { return FForestModel.Get(); }
  void SetForestModel(Tgis_ForestModel* value);

private:
  std::unique_ptr<TSynchronize_TABLE_ForestModel_Form> FForm;
  TElementRef<Tgis_ForestModel> FForestModel;
};

class TSynchronize_Table_Majitele : public TSynchronize_Table_Model {
  KUV_CLASS(TSynchronize_Table_Majitele)
public:
  TSynchronize_Table_Majitele();
  ~TSynchronize_Table_Majitele() override;
  void DoIt() override;
  TSynchronize_TABLE_Majitele_Form* Form() const { return FForm.get(); }
  Tgis_Majitele* GetMajitele() const { return FMajitele.Get(); }
  void SetMajitele(Tgis_Majitele* value);

private:
  std::unique_ptr<TSynchronize_TABLE_Majitele_Form> FForm;
  TElementRef<Tgis_Majitele> FMajitele;
};

void RegisterTableSyncClasses();

} // namespace kuv
