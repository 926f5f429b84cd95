#pragma once

#include "services/titles/MetaSources.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace velmaru {

struct MetaSettings;

// "カスタムメタデータ": where the custom song-title source reads from — a URL, a file, a window class,
// or nowhere ("無効"). Exactly one choice is checked.
class TDialogCustomMetadata : public QDialog {
    Q_OBJECT

public:
    // Asks for a file to open; the standard file dialog unless tests put another in.
    using ChooseFile = std::function<QString(QWidget* parent, const QString& filter)>;

    explicit TDialogCustomMetadata(QWidget* parent = nullptr);

    // The custom keys of section Meta. Of several stored choices the last one counts (URL, file,
    // window class, disabled); with none, "無効".
    void apply(const MetaSettings& settings);
    void collect(MetaSettings& settings) const;

    CustomMetaSource source() const;
    void setChooseFile(ChooseFile choose) { FChooseFile = std::move(choose); }

private:
    void chooseFile();

    QButtonGroup* FChoices = nullptr; // ids are CustomMetaSource::Kind
    QRadioButton* RadioURL = nullptr;
    QRadioButton* RadioFile = nullptr;
    QRadioButton* RadioWindowClass = nullptr;
    QRadioButton* RadioDisabled = nullptr;
    QLineEdit* EditURL = nullptr;
    QLineEdit* EditFile = nullptr;
    QLineEdit* EditWindowClass = nullptr;
    ChooseFile FChooseFile;
};

} // namespace velmaru
