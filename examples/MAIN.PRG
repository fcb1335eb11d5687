********************************************************************
* Program.....: MAIN.PRG
* Application.: CUSTOMER AND INVOICE SYSTEM
* Written for.: dBASE III PLUS (FoxBASE+ and Clipper run it too)
* Purpose.....: Start-up: settings, the procedure file, the main menu
* Calls.......: MENU.PRG and the procedures of CUSTPROC.PRG
* Files.......: SETTINGS.MEM, the settings of the last session
* Last change.: 03/07/89
********************************************************************

SET TALK OFF
SET ECHO OFF
SET BELL OFF
SET SAFETY OFF
SET STATUS OFF
SET SCOREBOARD OFF
SET DELETED ON
SET DATE AMERICAN
SET EXACT OFF

* The procedure file holds the routines every program shares
SET PROCEDURE TO CUSTPROC
ON ERROR DO ERRTRAP WITH ERROR(), MESSAGE()

PUBLIC gCompany, gPrinter, gLastInv, gColor, gDialect
STORE "ACME OFFICE SUPPLY" TO gCompany
STORE .F. TO gPrinter
STORE 0 TO gLastInv
STORE "W+/B,GR+/R" TO gColor
STORE "DBASE" TO gDialect

* The settings of the last session, when there are any
IF FILE("SETTINGS.MEM")
   RESTORE FROM SETTINGS ADDITIVE
ENDIF

SET COLOR TO &gColor                 && macro: the saved colours
CLEAR
DO OPENFILES
DO MENU

* Back from the menu: keep the settings and close down
SAVE TO SETTINGS ALL LIKE g*
CLOSE DATABASES
CLOSE PROCEDURE
ON ERROR
SET COLOR TO
SET TALK ON
CLEAR
RETURN
