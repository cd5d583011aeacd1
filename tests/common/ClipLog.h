#pragma once

#include "platform/Logging.h"

#include <QLoggingCategory>
#include <QStringList>

#include <cstring>

namespace fixture {

// What the clips' log category says while this lives, one line a message ("warning: …",
// "info: …"), with the category turned on or left as it is by default. Other categories' messages
// go on to the handler before it.
class ClipLog final {
    Q_DISABLE_COPY_MOVE(ClipLog)

public:
    explicit ClipLog(bool on)
    {
        current() = this;
        if (on)
            QLoggingCategory::setFilterRules(QStringLiteral("tulvobash.clips=true"));
        m_previous = qInstallMessageHandler(&ClipLog::handle);
    }
    ~ClipLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        current() = nullptr;
    }

    QStringList lines;

private:
    static ClipLog *&current()
    {
        static ClipLog *log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        ClipLog *log = current();
        if (log && context.category && std::strcmp(context.category, lcClips().categoryName()) == 0) {
            const char *kind = type == QtInfoMsg      ? "info"
                               : type == QtWarningMsg ? "warning"
                               : type == QtDebugMsg   ? "debug"
                                                      : "other";
            log->lines << QString::fromLatin1(kind) + QStringLiteral(": ") + text;
        } else if (log && log->m_previous) {
            log->m_previous(type, context, text);
        }
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace fixture
