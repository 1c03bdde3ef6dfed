<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>myvel::account_service_notice</name>
    <message>
        <source>The account service at %1 could not be reached (%2). Until it answers there are no AI models and no token balance; Brightloom tries again shortly and whenever you click.</source>
        <translation>Der Kontodienst unter %1 ist nicht erreichbar (%2). Bis er antwortet, gibt es keine KI-Modelle und keinen Token-Stand; Brightloom versucht es in Kürze und bei jedem Klick erneut.</translation>
    </message>
</context>
<context>
    <name>myvel::myvel_session</name>
    <message>
        <source>no answer within %1 s (attempts: %2)</source>
        <translation>keine Antwort innerhalb von %1 s (Versuche: %2)</translation>
    </message>
    <message>
        <source>an unexpected answer</source>
        <translation>eine unerwartete Antwort</translation>
    </message>
</context>
<context>
    <name>myvel::base_login_page</name>
    <message>
        <source>You have been logged out for security reasons.
Please log in again.</source>
        <translation>Sie wurden aus Sicherheitsgründen abgemeldet.
Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>Verifying My Velmora login</source>
        <translation>My-Velmora-Anmeldung wird geprüft</translation>
    </message>
    <message>
        <source>My Velmora login verification failed: %1: %2, please try again.</source>
        <translation>Prüfung der My-Velmora-Anmeldung fehlgeschlagen: %1: %2, bitte versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>myvel::main_window</name>
    <message>
        <source>Application version unavailable</source>
        <translation>Programmversion nicht mehr verfügbar</translation>
    </message>
    <message>
        <source>You're currently using %1 version %2, which is not available anymore.

Click Ok to open the update website in your browser where you can get the latest version.

%1 will close now.</source>
        <translation>Sie verwenden %1 in der Version %2, die nicht mehr verfügbar ist.

Klicken Sie auf OK, um die Update-Website im Browser zu öffnen, wo Sie die neueste Version erhalten.

%1 wird jetzt beendet.</translation>
    </message>
</context>
<context>
    <name>myvel::myvel_api</name>
    <message>
        <source>Network error %1: %2.</source>
        <translation>Netzwerkfehler %1: %2.</translation>
    </message>
    <message>
        <source>HTTP %1: %2.</source>
        <translation>HTTP %1: %2.</translation>
    </message>
    <message>
        <source>Failed to parse server response: %1 (%2).</source>
        <translation>Die Serverantwort konnte nicht gelesen werden: %1 (%2).</translation>
    </message>
    <message>
        <source>Application needs to be updated!</source>
        <translation>Das Programm muss aktualisiert werden!</translation>
    </message>
    <message>
        <source>Your version of %1 is using My Velmora in a way that will be unavailable on %2.

Please update %1 to a newer version, as this version will cease functioning on %2!</source>
        <translation>Ihre Version von %1 nutzt My Velmora auf eine Weise, die ab dem %2 nicht mehr verfügbar ist.

Bitte aktualisieren Sie %1 auf eine neuere Version, denn diese Version funktioniert ab dem %2 nicht mehr!</translation>
    </message>
</context>
<context>
    <name>myvel::myvel_session</name>
    <message>
        <source>Not logged in</source>
        <translation>Nicht angemeldet</translation>
    </message>
</context>
<context>
    <name>myvel::nexo_login_page</name>
    <message>
        <source>Login with Nexo</source>
        <translation>Mit Nexo anmelden</translation>
    </message>
    <message>
        <source>Verifying Nexo login</source>
        <translation>Nexo-Anmeldung wird geprüft</translation>
    </message>
    <message>
        <source>Logging in with Nexo

The Nexo login page has been opened in your default browser</source>
        <translation>Anmeldung mit Nexo

Die Nexo-Anmeldeseite wurde in Ihrem Standardbrowser geöffnet</translation>
    </message>
    <message>
        <source>Nexo login failed: Login was canceled.</source>
        <translation>Nexo-Anmeldung fehlgeschlagen: Die Anmeldung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Nexo login failed: Timeout. Please try again.</source>
        <translation>Nexo-Anmeldung fehlgeschlagen: Zeitüberschreitung. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Login failed: %1, please try again.
%2
Code: %3</source>
        <translation>Anmeldung fehlgeschlagen: %1, bitte versuchen Sie es erneut.
%2
Code: %3</translation>
    </message>
    <message>
        <source>Login failed: Did not receive authentication_token.</source>
        <translation>Anmeldung fehlgeschlagen: Kein authentication_token erhalten.</translation>
    </message>
</context>
<context>
    <name>myvel::signin_dialog</name>
    <message>
        <source>Logged in as:</source>
        <translation>Angemeldet als:</translation>
    </message>
    <message>
        <source>Change language</source>
        <translation>Sprache ändern</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Logout &amp; Quit?</source>
        <translation>Abmelden und beenden?</translation>
    </message>
    <message>
        <source>Do you really want to logout your MyVel account and quit %1?</source>
        <translation>Möchten Sie sich wirklich von Ihrem MyVel-Konto abmelden und %1 beenden?</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
</context>
<context>
    <name>myvel::wait_overlay</name>
    <message>
        <source>Please Wait...</source>
        <translation>Bitte warten...</translation>
    </message>
    <message>
        <source>This is taking longer than usual.</source>
        <translation>Das dauert länger als üblich.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
</context>
</TS>
