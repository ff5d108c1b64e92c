// CBodyFontDlg: the body font dialog (dialog 1543 "フォント"): face, style and size, the
// effects strike-out and underline, the text colour and a sample.
//
// It starts from the FONT settings: the stored face (shown by name even when this machine
// lacks it), the stored weight and italic, the stored size. The style list holds the styles
// the face has, each once, named in Japanese by weight ("標準", "太字", "太字 斜体", ...);
// the stored style is selected there when the face has it, and the box above the list
// names it in any case. What the user does not change keeps its stored value in Choice():
// a face this machine lacks, a weight or slant the face does not have, a size the list
// does not have. Picking another face keeps the style asked for, so a face's bold style is
// never taken for a choice.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <vector>

#include "core/resources/controlids.h"
#include "shell/dialogs/shelldialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class CBodyFontDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = CtrlId::Dialog::BodyFont;
    static constexpr int kFaceBoxId = CtrlId::BodyFont::FaceBox;
    static constexpr int kFaceListId = CtrlId::BodyFont::FaceList;
    static constexpr int kStyleBoxId = CtrlId::BodyFont::StyleBox;
    static constexpr int kStyleListId = CtrlId::BodyFont::StyleList;
    static constexpr int kSizeBoxId = CtrlId::BodyFont::SizeBox;
    static constexpr int kSizeListId = CtrlId::BodyFont::SizeList;
    static constexpr int kStrikeOutId = CtrlId::BodyFont::StrikeOut;
    static constexpr int kUnderlineId = CtrlId::BodyFont::Underline;
    static constexpr int kColorListId = CtrlId::BodyFont::ColorList;
    static constexpr int kSampleId = CtrlId::BodyFont::Sample;

    // One style of a face: its weight (100..900) and whether it is italic.
    struct SStyle {
        int weight = 400;
        bool italic = false;
        friend bool operator==(const SStyle&, const SStyle&) = default;
    };
    // The styles `family` has, each once, by weight and then upright before italic; the four
    // common styles for a family this machine does not have.
    static std::vector<SStyle> StylesOf(const QString& family);
    // The Japanese name of a style: the weight's name, then "斜体" for an italic one
    // ("斜体" alone for the normal weight).
    static QString StyleName(const SStyle& style);

    CBodyFontDlg(const SBodyFont& font, int dpi, QWidget* parent = nullptr);

    // The choice, with the settings' units (tenths of a point, weight as stored, 0x00BBGGRR).
    SBodyFont Choice() const;
    // The font the sample shows.
    QFont SampleFont() const;

private:
    void FillStyles();
    void OnFaceRow(int row);
    void OnFaceEdited(const QString& text);
    void OnStyleRow(int row);
    void OnSizeRow(int row);
    void UpdateSample();
    QString Face() const;

    SBodyFont m_initial;
    QString m_initialSize;
    bool m_faceChosen = false;
    bool m_filling = false;  // the lists are being filled, not chosen from
    SStyle m_wanted;         // the stored style until the user picks one
    bool m_styleChosen = false;
    std::vector<SStyle> m_styles;

    QLineEdit* m_faceBox = nullptr;
    QListWidget* m_faces = nullptr;
    QLineEdit* m_styleBox = nullptr;
    QListWidget* m_styleList = nullptr;
    QLineEdit* m_sizeBox = nullptr;
    QListWidget* m_sizes = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_colors = nullptr;
    QLabel* m_sample = nullptr;
};
