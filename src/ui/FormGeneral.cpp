/*
 * Builds the general page: server, port and password fields, the server-type radio pair with its
 * "Auto" rule, the master volume slider with a typed-gain box, two property lists and the preset
 * controls. Master volume and mute go straight into the shared MixerControls atomics and are
 * announced by signal, so that the controller dialog can mirror them. Presets move between the
 * page and FPresets through presetFromPage() and applyPreset(), and each group is applied only
 * when its Use flag is set. setOnAir() locks the connection and program fields while on air.
 */
#include "ui/FormGeneral.h"

#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "core/Trip.h"
#include "ui/DialogGenre.h"
#include "ui/DialogProgramPresetAdd.h"
#include "ui/PropertyList.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace velmaru {
namespace {

// Port set at start-up and whenever the Auto rule picks a server that is not in the list.
constexpr int DefaultPort = 8000;
constexpr int PortStep = 10;
// Slider positions are negated hundredths of a dB, so -3000 is +30 dB and 9000 is -90 dB.
constexpr int MasterVolumeTop = -3000;   // +30 dB
constexpr int MasterVolumeBottom = 9000; // -90 dB
// 500 positions are 5 dB, used both as the tick spacing and as the page step.
constexpr int MasterVolumeTick = 500;
// Far beyond the slider's ends, so that any gain fits an int on its way there.
constexpr double TypedGainLimit = 1e6;

// Property items that go into presets as plain text, with their captions.
struct TextItem {
    // Key used with the property lists, also used as the item's object name there.
    QStringView name;
    QStringView caption;
    // Pointer to the preset field, so one table drives the list building, the preset reads and
    // writes, and the on-air lock.
    QString ProgramPreset::*field;
};

// These go into PropGrid1; Genre alone gets the ellipsis button that opens the genre dialog.
const std::array<TextItem, 5> ProgramItems{{
    {u"Title", u"タイトル", &ProgramPreset::Title},
    {u"Genre", u"ジャンル", &ProgramPreset::Genre},
    {u"Explain", u"説明", &ProgramPreset::Explain},
    {u"URL", u"関連URL", &ProgramPreset::URL},
    {u"Mount", u"マウント", &ProgramPreset::Mount},
}};

// Shoutcast-only fields, added to PropGrid2 under their own section.
const std::array<TextItem, 3> ShoutItems{{
    {u"ICQ", u"ICQ#", &ProgramPreset::ICQ},
    {u"AIM", u"AIM", &ProgramPreset::AIM},
    {u"IRC", u"IRC", &ProgramPreset::IRC},
}};

template <typename Widget> Widget* place(Widget* widget, const char* objectName, QRect geometry) {
    widget->setObjectName(QLatin1String(objectName));
    widget->setGeometry(geometry);
    return widget;
}

QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& caption, QRect geometry,
                        bool checkable = false) {
    auto* button = place(new QPushButton(caption, parent), objectName, geometry);
    button->setCheckable(checkable);
    return button;
}

void makeLabel(QWidget* parent, const QString& text, QRect geometry) {
    place(new QLabel(text, parent), "", geometry)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The master gain the box shows for a slider position: "5", "-12.5", "30".
QString gainText(int position) {
    // Divides by 100 after negating: position -1250 gives "12.5" and 500 gives "-5"; 'g' with 10
    // digits drops trailing zeros.
    return QString::number(static_cast<double>(-position) / 100.0, 'g', 10);
}

int positionForGain(double gain) {
    // NaN or infinity would make lround undefined, so they become 0 dB.
    if (!std::isfinite(gain))
        return 0;
    // Example: 12.5 dB gives lround(1250) = 1250 and then position -1250. 40 dB gives -4000, which
    // the slider clamps to -3000.
    return -static_cast<int>(std::lround(std::clamp(gain, -TypedGainLimit, TypedGainLimit) * 100.0));
}

// What typing in the box asks of the slider; a text that is not a number counts as 0 dB.
int positionForGainText(const QString& text) {
    bool ok = false;
    // Accepts a decimal comma, so " -3,5 " reads as -3.5 and maps to position 350.
    const double gain = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? positionForGain(gain) : 0;
}

// The default way of running the preset and genre dialogs; true only when the dialog is accepted.
bool runModal(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

TFormGeneral::TFormGeneral(MixerControls& controls, const QList<TServerAndPort>& servers, QWidget* parent)
    : TPageForm(QStringLiteral("FormGeneral"), QStringLiteral("ジェネラル"), parent), FControls(controls),
      FPresets(ProgramFolder::file(QStringLiteral("preset.ini"))), FPresetDialogRunner(runModal),
      FGenreDialogRunner(runModal) {
    buildControls();
    for (const TServerAndPort& server : servers)
        EditServer->addItem(server.Server, server.Port);
    // The list only offers servers; none is picked until the user or a preset picks one.
    EditServer->setCurrentIndex(-1);
    // Connected after the controls are built and filled, so the start-up values set in the
    // builders fire none of the handlers.
    connectControls();

    PropGrid2->setValue(u"DJ", defaultDjName());
    PropGrid2->setValue(u"Charset", QStringLiteral("Shift-JIS"));
    // The slider's valueChanged was not yet connected when buildMasterVolume set 0, so the initial
    // volume and mute are stored by hand here.
    FControls.masterVolume.store(MasterVolumeTrack->value());
    FControls.masterMute.store(SpeedMasterMute->isChecked());
    MasterVolumeValue->setText(gainText(MasterVolumeTrack->value()));
    rebuildPresetList();
}

TFormGeneral::~TFormGeneral() = default;

void TFormGeneral::buildControls() {
    resize(524, 377);
    buildServerControls();
    buildMasterVolume();
    buildPropertyLists();
    buildPresetControls();
}

void TFormGeneral::buildServerControls() {
    makeLabel(this, QStringLiteral("サーバー:"), QRect(4, 4, 60, 22));
    EditServer = place(new QComboBox(this), "EditServer", QRect(64, 4, 196, 22));
    EditServer->setEditable(true);
    EditServer->setInsertPolicy(QComboBox::NoInsert);

    makeLabel(this, QStringLiteral("ポート:"), QRect(4, 30, 60, 22));
    SpinPort = place(new QSpinBox(this), "SpinPort", QRect(64, 30, 80, 22));
    // No limits, so any integer port can be entered or restored from a preset.
    SpinPort->setRange(INT_MIN, INT_MAX);
    SpinPort->setSingleStep(PortStep);
    SpinPort->setValue(DefaultPort);
    CheckPublicServer = place(new QCheckBox(QStringLiteral("公開サーバー"), this), "CheckPublicServer",
                              QRect(152, 30, 108, 22));
    CheckPublicServer->setChecked(true);

    makeLabel(this, QStringLiteral("パスワード:"), QRect(4, 56, 60, 22));
    EditPassword = place(new QLineEdit(this), "EditPassword", QRect(64, 56, 196, 22));
    EditPassword->setEchoMode(QLineEdit::Password);

    GroupRadioType =
        place(new QGroupBox(QStringLiteral("種別"), this), "GroupRadioType", QRect(268, 0, 160, 56));
    RadioTypeIcecast = place(new QRadioButton(QStringLiteral("Icecast 2 (トンラ)"), GroupRadioType),
                             "RadioTypeIcecast", QRect(8, 16, 148, 18));
    RadioTypeShoutcast = place(new QRadioButton(QStringLiteral("SHOUTcast"), GroupRadioType),
                               "RadioTypeShoutcast", QRect(8, 34, 148, 18));
    // The group ids are the server-type values that serverType() returns and setServerType()
    // takes.
    FTypeButtons = new QButtonGroup(this);
    FTypeButtons->addButton(RadioTypeIcecast, TypeIcecast);
    FTypeButtons->addButton(RadioTypeShoutcast, TypeShoutcast);
    RadioTypeIcecast->setChecked(true);

    // While checked, choosing a server type also fills in that type's server and port
    // (GroupRadioTypeClick).
    ToggleTypeChange =
        makeButton(this, "ToggleTypeChange", QStringLiteral("Auto"), QRect(268, 60, 52, 22), true);
    ToggleTypeChange->setChecked(true);
    SpeedOfflineMode = makeButton(this, "SpeedOfflineMode", QStringLiteral("オフラインモード"),
                                  QRect(324, 60, 104, 22), true);
}

void TFormGeneral::buildMasterVolume() {
    GroupMasterVolume =
        place(new QGroupBox(QStringLiteral("マスタ音量"), this), "GroupMasterVolume", QRect(434, 0, 86, 373));
    MasterVolumeTrack =
        place(new QSlider(Qt::Vertical, GroupMasterVolume), "MasterVolumeTrack", QRect(27, 20, 32, 256));
    MasterVolumeTrack->setRange(MasterVolumeTop, MasterVolumeBottom);
    // The minimum, the loudest end, sits at the top.
    MasterVolumeTrack->setInvertedAppearance(true);
    // The keys and the wheel are inverted along with the look.
    MasterVolumeTrack->setInvertedControls(true);
    MasterVolumeTrack->setTickPosition(QSlider::TicksBothSides);
    MasterVolumeTrack->setTickInterval(MasterVolumeTick);
    MasterVolumeTrack->setPageStep(MasterVolumeTick);
    MasterVolumeTrack->setValue(0);

    MasterVolumeValue = place(new QLineEdit(GroupMasterVolume), "MasterVolumeValue", QRect(6, 282, 52, 22));
    MasterVolumeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeLabel(GroupMasterVolume, QStringLiteral("dB"), QRect(62, 282, 20, 22));
    MasterVolumeN =
        makeButton(GroupMasterVolume, "MasterVolumeN", QStringLiteral("ニュートラル"), QRect(5, 310, 76, 26));
    SpeedMasterMute = makeButton(GroupMasterVolume, "SpeedMasterMute", QStringLiteral("ミュート"),
                                 QRect(5, 340, 76, 26), true);
}

void TFormGeneral::buildPropertyLists() {
    PropGrid1 = place(new TPropertyList(this), "PropGrid1", QRect(4, 88, 210, 176));
    PropGrid1->addSection(QStringLiteral("基本情報"));
    for (const TextItem& item : ProgramItems)
        PropGrid1->addTextItem(item.name.toString(), item.caption.toString(), item.name == u"Genre");

    PropGrid2 = place(new TPropertyList(this), "PropGrid2", QRect(218, 88, 210, 176));
    PropGrid2->addSection(QStringLiteral("トンラ専用"));
    PropGrid2->addTextItem(QStringLiteral("DJ"), QStringLiteral("DJ名"));
    PropGrid2->addTextItem(QStringLiteral("DJView"), QStringLiteral("DJ表示"));
    PropGrid2->setReadOnly(u"DJView", true);
    PropGrid2->addChoiceItem(QStringLiteral("Charset"), QStringLiteral("文字セット"),
                             {QStringLiteral("Shift-JIS"), QStringLiteral("UTF-8")});
    PropGrid2->addSection(QStringLiteral("Shoutcast 専用"));
    for (const TextItem& item : ShoutItems)
        PropGrid2->addTextItem(item.name.toString(), item.caption.toString());
}

void TFormGeneral::buildPresetControls() {
    auto* group =
        place(new QGroupBox(QStringLiteral("プリセット"), this), "GroupPreset", QRect(4, 268, 424, 50));
    ComboPreset = place(new QComboBox(group), "ComboPreset", QRect(8, 20, 184, 22));
    BitLoad = makeButton(group, "BitLoad", QStringLiteral("呼び出し"), QRect(196, 19, 72, 24));
    BitRegister = makeButton(group, "BitRegister", QStringLiteral("追加・置換"), QRect(272, 19, 80, 24));
    BitDelete = makeButton(group, "BitDelete", QStringLiteral("削除"), QRect(356, 19, 60, 24));

    BitWizard =
        makeButton(this, "BitWizard", QStringLiteral("カンタン設定ウィザード"), QRect(4, 326, 160, 47));
    ButtonDetectJam =
        makeButton(this, "ButtonDetectJam", QStringLiteral("トンラ混雑状況"), QRect(168, 326, 128, 47));
    ButtonDetectJam->setToolTip(QStringLiteral("サーバーとポートを調べる"));
    TwitterBtn = makeButton(this, "TwitterBtn", QStringLiteral("ツイートする"), QRect(300, 326, 128, 47));
}

void TFormGeneral::connectControls() {
    // activated fires only on a pick from the list, not on typing, so typed server names leave the
    // port alone.
    connect(EditServer, &QComboBox::activated, this, &TFormGeneral::EditServerClick);
    // idClicked comes only from user clicks; setServerType calls the handler itself when it wants
    // the Auto rule to run.
    connect(FTypeButtons, &QButtonGroup::idClicked, this, &TFormGeneral::GroupRadioTypeClick);
    connect(MasterVolumeTrack, &QSlider::valueChanged, this, &TFormGeneral::MasterVolumeTrackChange);
    // textEdited is not emitted by setText, so the box being rewritten in MasterVolumeTrackChange
    // does not loop back here.
    connect(MasterVolumeValue, &QLineEdit::textEdited, this, &TFormGeneral::MasterVolumeValueChange);
    connect(MasterVolumeN, &QPushButton::clicked, this, [this] { MasterVolumeTrack->setValue(0); });
    connect(SpeedMasterMute, &QPushButton::toggled, this, [this](bool mute) {
        FControls.masterMute.store(mute);
        Q_EMIT masterMuteChanged(mute);
    });
    connect(PropGrid1, &TPropertyList::ellipsisClicked, this, [this](const QString& name) {
        if (name == u"Genre")
            PropGrid1GenreNeedValue();
    });
    connect(PropGrid2, &TPropertyList::valueChanged, this, [this](const QString& name) {
        if (name == u"DJ")
            PropGrid2DJValueChange();
    });
    connect(BitLoad, &QPushButton::clicked, this, &TFormGeneral::BitLoadClick);
    connect(BitRegister, &QPushButton::clicked, this, &TFormGeneral::BitRegisterClick);
    connect(BitDelete, &QPushButton::clicked, this, &TFormGeneral::BitDeleteClick);
}

int TFormGeneral::serverType() const {
    // checkedId() gives -1 when neither radio is checked.
    return FTypeButtons->checkedId();
}

void TFormGeneral::setServerType(int index, bool runAutoRule) {
    // An index that is not a group id (a bad preset value) changes nothing.
    QAbstractButton* button = FTypeButtons->button(index);
    if (!button)
        return;
    button->setChecked(true);
    if (runAutoRule)
        GroupRadioTypeClick(index);
}

// Picking a listed server brings its port along.
void TFormGeneral::EditServerClick() {
    // The match is case-insensitive, and each item's data is its port. Text that matches no item
    // keeps the current port.
    const int index = EditServer->findText(EditServer->currentText(), Qt::MatchFixedString);
    if (index >= 0)
        SpinPort->setValue(EditServer->itemData(index).toInt());
}

void TFormGeneral::GroupRadioTypeClick(int index) {
    // With Auto off, choosing a type changes only the type.
    if (!ToggleTypeChange->isChecked())
        return;
    EditServer->setCurrentText(index == TypeIcecast ? ServiceConfig::current().DirectoryStandardServer
                                                    : QStringLiteral("127.0.0.1"));
    // Set to the default first; EditServerClick then replaces it with the listed port if the
    // chosen server is in the list.
    SpinPort->setValue(DefaultPort);
    EditServerClick();
}

void TFormGeneral::MasterVolumeTrackChange(int position) {
    FControls.masterVolume.store(position);
    // While the user is typing, the box keeps their text. Otherwise typing "-", which is not a
    // number, would move the slider to 0 and immediately replace the box with "0".
    if (!FTypingVolume)
        MasterVolumeValue->setText(gainText(position));
    Q_EMIT masterVolumeChanged(position);
}

void TFormGeneral::MasterVolumeValueChange(const QString& text) {
    // Held true through setValue, including the valueChanged handler it calls, and reset when this
    // returns.
    const QScopedValueRollback typing(FTypingVolume, true);
    MasterVolumeTrack->setValue(positionForGainText(text));
}

void TFormGeneral::setMasterVolumePosition(int position) {
    // Qt emits no valueChanged when the value is unchanged, so the two-way mirror with the
    // controller dialog stops after one round.
    MasterVolumeTrack->setValue(position);
}

void TFormGeneral::setMasterMute(bool mute) {
    SpeedMasterMute->setChecked(mute);
}

void TFormGeneral::PropGrid2DJValueChange() {
    // DJView is read-only and shows the DJ field as returned by applyTrip.
    PropGrid2->setValue(u"DJView", applyTrip(PropGrid2->value(u"DJ")));
}

void TFormGeneral::PropGrid1GenreNeedValue() {
    // Read-only means on air (setOnAir), so the genre cannot be changed through the dialog then
    // either.
    if (PropGrid1->isReadOnly(u"Genre"))
        return;
    TDialogGenre dialog(ProgramFolder::file(QStringLiteral("Genre.ini")), this);
    dialog.setFont(font());
    if (FGenreDialogRunner(dialog))
        PropGrid1->setValue(u"Genre", dialog.selectedGenres());
}

void TFormGeneral::setOnAir(bool onAir) {
    // The master volume group is not in this list, so volume and mute stay usable on air.
    for (QWidget* control : std::initializer_list<QWidget*>{
             EditServer, SpinPort, EditPassword, SpeedOfflineMode, GroupRadioType, ToggleTypeChange,
             BitWizard, ButtonDetectJam, CheckPublicServer, ComboPreset, BitLoad, BitRegister, BitDelete})
        control->setEnabled(!onAir);
    for (const TextItem& item : ProgramItems)
        PropGrid1->setReadOnly(item.name, onAir);
    // DJView is left out because it is always read-only.
    PropGrid2->setReadOnly(u"DJ", onAir);
    for (const TextItem& item : ShoutItems)
        PropGrid2->setReadOnly(item.name, onAir);
    PropGrid2->setItemEnabled(u"Charset", !onAir);
}

ProgramPreset TFormGeneral::presetFromPage() const {
    ProgramPreset p;
    p.Server = EditServer->currentText();
    p.Port = SpinPort->value();
    p.Type = serverType();
    // Stored in dB: position -1250 is saved as 12.5; applyPreset turns it back with
    // positionForGain.
    p.Volume = static_cast<double>(-MasterVolumeTrack->value()) / 100.0;
    p.Mute = SpeedMasterMute->isChecked();
    for (const TextItem& item : ProgramItems)
        p.*item.field = PropGrid1->value(item.name);
    p.PublicServer = CheckPublicServer->isChecked();
    p.DJ = PropGrid2->value(u"DJ");
    p.Charset = PropGrid2->value(u"Charset");
    for (const TextItem& item : ShoutItems)
        p.*item.field = PropGrid2->value(item.name);
    // The tweet account has no control on this page; it travels only through presets.
    p.Tweet = FTweetAccount;
    return p;
}

void TFormGeneral::applyPreset(const ProgramPreset& p) {
    if (p.Use.Server) {
        EditServer->setCurrentText(p.Server);
        SpinPort->setValue(p.Port);
        // The Auto rule is skipped so that it does not overwrite the server and port just taken
        // from the preset.
        setServerType(p.Type, false);
    }
    if (p.Use.Volume) {
        // Goes through MasterVolumeTrackChange, which updates the shared volume, the box and the
        // controller.
        MasterVolumeTrack->setValue(positionForGain(p.Volume));
        SpeedMasterMute->setChecked(p.Mute);
    }
    if (p.Use.Program) {
        for (const TextItem& item : ProgramItems)
            PropGrid1->setValue(item.name, p.*item.field);
        CheckPublicServer->setChecked(p.PublicServer);
    }
    if (p.Use.Tonra) {
        PropGrid2->setValue(u"DJ", p.DJ);
        PropGrid2->setValue(u"Charset", p.Charset);
    }
    if (p.Use.Shout) {
        for (const TextItem& item : ShoutItems)
            PropGrid2->setValue(item.name, p.*item.field);
    }
    if (p.Use.Twitter)
        FTweetAccount = p.Tweet;
}

void TFormGeneral::rebuildPresetList() {
    const QString selected = ComboPreset->currentText();
    ComboPreset->clear();
    ComboPreset->addItems(FPresets.names());
    // Keeps the previous choice by name; if that preset is gone, findText gives -1 and nothing is
    // selected.
    ComboPreset->setCurrentIndex(selected.isEmpty() ? -1
                                                    : ComboPreset->findText(selected, Qt::MatchFixedString));
}

void TFormGeneral::BitLoadClick() {
    const QString name = ComboPreset->currentText();
    if (!name.isEmpty())
        applyPreset(FPresets.read(name));
}

void TFormGeneral::BitRegisterClick() {
    const QString current = ComboPreset->currentText();
    TDialogProgramPresetAdd dialog(this);
    dialog.setFont(font());
    dialog.EditName->setText(current);
    // The dialog starts with the group choice of the preset already under this name.
    dialog.setGroups(FPresets.read(current).Use);
    if (!FPresetDialogRunner(dialog))
        return;
    ProgramPreset preset = presetFromPage();
    preset.Use = dialog.groups();
    // The name is trimmed, so names with surrounding spaces are saved under the trimmed name,
    // which is looked up again by the rebuild below.
    FPresets.write(dialog.EditName->text().trimmed(), preset);
    FPresets.saveIfWritable();
    rebuildPresetList();
}

void TFormGeneral::BitDeleteClick() {
    const QString name = ComboPreset->currentText();
    if (name.isEmpty())
        return;
    // Removed from FPresets, saved when the folder can be written, and dropped from the list; the
    // cleared name then leaves nothing selected.
    FPresets.erase(name);
    FPresets.saveIfWritable();
    rebuildPresetList();
}

} // namespace velmaru
