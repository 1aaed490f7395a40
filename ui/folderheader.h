#pragma once

#include <QHeaderView>

// The folder tree's header, as the tree's own would be. Qt sizes a header section for a bold
// face, in case the section is highlighted; this header never highlights one, and measuring
// with the bold face would load a second font file on the way to the window's first paint.
class FolderHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit FolderHeader(QWidget *parent);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
