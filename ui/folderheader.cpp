/*
 * Gives the folder tree a header with a tree view's usual settings, and sizes each column from its
 * model's size hint or else from its title, icon and sort arrow.
 */
#include "ui/folderheader.h"

#include <QIcon>
#include <QStyleOptionHeader>

FolderHeader::FolderHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // What a tree view gives the header it makes for itself.
    setSectionsMovable(true);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHighlightSections(false);
}

QSize FolderHeader::sectionSizeFromContents(int logicalIndex) const
{
    if (!model())
        return {};
    const QVariant hint = model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
    if (hint.isValid())
        return hint.toSize();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.fontMetrics = fontMetrics();
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    option.icon =
        model()->headerData(logicalIndex, orientation(), Qt::DecorationRole).value<QIcon>();
    // Set for whichever section is measured, sorted or not, so room for the arrow is kept and a
    // width does not depend on which column is sorted.
    if (isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}
