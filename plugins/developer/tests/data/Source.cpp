// tzview.cpp: the view
// TzSep
void Draw() // Change date: 1      Build date: 2
// TzRem: drawing helpers
int CTzView::Size() {}  // Change date: 02/02/03
int CTzView::Width() {} // Build date: 02/02/03
int CTzView::Height() {} // Change date: 03/03/03 Build date: 03/01/03