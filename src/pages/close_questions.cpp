#include "pages/close_questions.h"

namespace qlx::pages
{

std::optional<SCloseQuestion> CloseQuestions::Next(const SCloseState& now)
{
    m_asked.reset();
    while (m_next <= static_cast<int>(ECloseQuestion::kUnexportedRows)) {
        const auto which = static_cast<ECloseQuestion>(m_next++);
        switch (which) {
        case ECloseQuestion::kProductionRunning:
            if (!now.productionRunning)
                continue;
            // The default keeps the run going: a stray key must not stop
            // every port in the middle of its stations.
            m_asked = which;
            return SCloseQuestion{which,
                                  "批量配置正在运行。现在关闭会停止所有端口：正在写入的基站"
                                  "会在当前步骤完成后停止，可能只写入了部分设置（结果表中会标红）。"
                                  "\n\n确定要停止批量配置并关闭吗？",
                                  "停止并关闭", "继续运行"};
        case ECloseQuestion::kDialogueRunning:
            if (!now.dialogueRunning)
                continue;
            // Escape, the close box and Alt+F4 all come here: a stray key
            // must not leave the station half-written. Once the dialogue is
            // stopped, the page's changes are not asked about: the operator
            // has just chosen to leave the station as it stands.
            ++m_next;
            m_asked = which;
            return SCloseQuestion{which,
                                  "正在与基站通信。现在关闭会在当前步骤完成后停止，"
                                  "基站可能只写入了部分设置。\n\n确定要停止并关闭吗？",
                                  "停止并关闭", "继续运行"};
        case ECloseQuestion::kUnwrittenChanges:
            if (!now.unwrittenChanges)
                continue;
            // The same keys would throw away what the operator changed on the
            // page and has not written; the default keeps the window open.
            m_asked = which;
            return SCloseQuestion{which,
                                  "页面上有尚未写入基站的修改。现在关闭，这些修改将丢失。\n\n"
                                  "确定不写入就关闭吗？",
                                  "不写入，关闭", "不关闭"};
        case ECloseQuestion::kUnexportedRows:
            if (now.unexportedRows <= 0)
                continue;
            // The results table lives only as long as the window; the default
            // goes back so that the table can be exported.
            m_asked = which;
            return SCloseQuestion{which,
                                  "“批量配置”的结果表中有 " + std::to_string(now.unexportedRows) +
                                      " 行还没有导出。关闭窗口后这些结果不再显示"
                                      "（日志文件中仍有每台基站的记录）。\n\n仍要关闭吗？",
                                  "关闭", "返回"};
        }
    }
    return std::nullopt;
}

ECloseStep CloseQuestions::Answer(bool yes)
{
    const std::optional<ECloseQuestion> asked = m_asked;
    m_asked.reset();
    if (!asked)
        return ECloseStep::kAskOn;
    if (!yes) {
        m_next = 0;
        return ECloseStep::kKeepOpen;
    }
    switch (*asked) {
    case ECloseQuestion::kProductionRunning:
        return ECloseStep::kStopProductionRun;
    case ECloseQuestion::kDialogueRunning:
        return ECloseStep::kStopDialogues;
    default:
        return ECloseStep::kAskOn;
    }
}

} // namespace qlx::pages
