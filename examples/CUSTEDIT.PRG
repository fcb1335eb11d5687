*****************************************************************
* Program.....: CUSTEDIT.PRG
* Purpose.....: Adds, changes and deletes customers
* Database....: CUSTOMER.DBF, in name order (CUSTNAME.NDX)
* Screen......: CUSTSCR.FMT
* Called by...: MENU.PRG
*****************************************************************
PRIVATE mName, mNo, lOk, cAction
SELECT CUST
DO WHILE .T.
   CLEAR
   cAction = " "
   @ 2,5 SAY "Customers:  A)dd  C)hange  D)elete  Q)uit " GET cAction PICTURE "!"
   READ
   DO CASE
      CASE cAction = "A"
         mNo = RECCOUNT() + 1
         APPEND BLANK
         REPLACE CUSTNO WITH mNo, SINCE WITH DATE()
         SET FORMAT TO CUSTSCR
         READ
         CLOSE FORMAT
      CASE cAction $ "CD"
         mName = SPACE(25)
         @ 4,5 SAY "Customer name: " GET mName PICTURE "@!"
         READ
         SEEK TRIM(mName)
         IF .NOT. FOUND()
            DO PAUSE WITH "No customer of that name."
            LOOP
         ENDI
         IF cAction = "C"
            SET FORMAT TO CUSTSCR
            READ
            CLOSE FORMAT
         ELSE
            lOk = .F.
            DO YESNO WITH "Delete " + TRIM(NAME) + "?", lOk
            IF lOk
               DELETE              && PACK at the end of the day removes it
            ENDI
         ENDI
      CASE cAction = "Q"
         EXIT
   ENDCASE
ENDDO
RETURN
