#pragma once

#include <QFrame>
#include <QPointer>

namespace velmaru {

// Hosts one page form as a borderless child. While the form floats as a window of its own the
// empty panel shows its caption ("フロート中です").
class TFormPanel : public QFrame {
    Q_OBJECT

public:
    explicit TFormPanel(QWidget* parent = nullptr);
    ~TFormPanel() override;

    // The hosted form, or none once it has been freed.
    QWidget* Form() const { return FForm; }
    // Docks `form` (taking it out of its own window) after giving back the current one its own
    // window look; none just undocks.
    void SetForm(QWidget* form);

    QString caption() const { return FCaption; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SavedLook {
        Qt::WindowFlags flags;
        QPointer<QWidget> parent;
    };

    void layoutForm();

    QPointer<QWidget> FForm;
    SavedLook OldFormStyle;
    QString FCaption;
};

} // namespace velmaru
