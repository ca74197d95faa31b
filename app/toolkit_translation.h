#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, file dialogs) in Simplified Chinese, as
// every other text of the program is.
namespace toolkit_translation {

// Loads qtbase_zh_CN from the folder beside the program (where windeployqt
// puts it) or from Qt's own translations folder. Returns whether it loaded.
bool install(QCoreApplication& app);

} // namespace toolkit_translation
