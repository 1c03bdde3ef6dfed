#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;

// Asks for a new name of a library category, refusing an empty name and the
// name of another category.
class DialogEditCategory : public QDialog
{
    Q_OBJECT
public:
    DialogEditCategory(const QStringList& categoryNames, const QString& currentName, QWidget* parent = nullptr);

    QString categoryName() const;

    static constexpr int kMaxLength = 40;

private slots:
    void onCategoryNameTextChanged(const QString& text);
    void onOkClicked();
    void onCancelClicked();

private:
    void setupUI();
    bool validateField();
    QString errorFor(const QString& trimmed) const;
    static QString getValidStyleSheet();
    static QString getInvalidStyleSheet();

    QStringList m_categoryNames;
    QString m_initialName;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_counterLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
};
