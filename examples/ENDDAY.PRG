*****************************************************************
* Program.....: ENDDAY.PRG
* Purpose.....: End of day: backup copies, packing and reindexing,
*               the archive of old invoices, the settings
* Called by...: MENU.PRG
*****************************************************************
PRIVATE lOk
lOk = .F.
DO YESNO WITH "Run the end-of-day work now?", lOk
IF .NOT. lOk
   RETURN
ENDIF
CLEAR
@ 5,10 SAY "Copying the databases..."
CLOSE DATABASES
COPY FILE CUSTOMER.DBF TO CUSTOMER.BAK
COPY FILE INVOICE.DBF TO INVOICE.BAK
USE ITEMS
COPY TO ITEMSOLD
@ 6,10 SAY "Packing and reindexing..."
USE CUSTOMER INDEX CUSTNAME
PACK
USE ITEMS INDEX ITEMS
PACK
USE
* Invoices of earlier years go to the archive
@ 7,10 SAY "Archiving old invoices..."
USE INVOICE
COPY TO INVARCH FOR YEAR(INVDATE) < YEAR(DATE())
DELETE ALL FOR YEAR(INVDATE) < YEAR(DATE())
PACK
USE
SAVE TO SETTINGS ALL LIKE g*
DO OPENFILES
@ 9,10 SAY "End of day done."
DO PAUSE WITH "Press any key"
RETURN
