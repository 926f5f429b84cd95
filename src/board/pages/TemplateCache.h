#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace velmaru::board {

// The four parts every board page is made of, named by their key in a design file.
enum class Section { Head, Each, Form, Foot };

// The selected design and its four templates, loaded when first used and again after the design
// changes. A missing design, key or file gives an empty section that is tried again at the next use.
// Not locked: the board's single lock guards it together with the log.
class TemplateCache {
public:
    // The design's folder becomes the base of its template names; the cached texts are dropped.
    void selectDesign(const QString& designPath);

    // The template text, every line ended by CR LF.
    QString text(Section section);
    // The design's folder with a final separator; empty before a design is selected.
    const QString& base() const { return base_; }

private:
    struct Entry {
        QString text;
        bool changed = true;
    };

    QString templatePath(Section section) const;

    QString base_;
    QStringList designDefine_;
    std::array<Entry, 4> entries_;
};

} // namespace velmaru::board
