#pragma once

#include <QLoggingCategory>
#include <QStringList>

#include <cstring>

namespace fixture {

// What one of the game's log categories says while this lives, one line a message
// ("warning: …", "info: …"), with the category turned on or left as it is by default. Other
// categories' messages go on to the handler before it.
class CategoryLog final {
    Q_DISABLE_COPY_MOVE(CategoryLog)

public:
    CategoryLog(const QLoggingCategory &category, bool on) : m_category(category.categoryName())
    {
        current() = this;
        if (on)
            QLoggingCategory::setFilterRules(QString::fromLatin1(m_category) + QStringLiteral("=true"));
        m_previous = qInstallMessageHandler(&CategoryLog::handle);
    }
    ~CategoryLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        current() = nullptr;
    }

    QStringList lines;

private:
    static CategoryLog *&current()
    {
        static CategoryLog *log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        CategoryLog *log = current();
        if (log && context.category && std::strcmp(context.category, log->m_category) == 0) {
            const char *kind = type == QtInfoMsg      ? "info"
                               : type == QtWarningMsg ? "warning"
                               : type == QtDebugMsg   ? "debug"
                                                      : "other";
            log->lines << QString::fromLatin1(kind) + QStringLiteral(": ") + text;
        } else if (log && log->m_previous) {
            log->m_previous(type, context, text);
        }
    }

    const char *m_category;
    QtMessageHandler m_previous = nullptr;
};

} // namespace fixture
