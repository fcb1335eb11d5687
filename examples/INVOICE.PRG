*****************************************************************
* Program.....: INVOICE.PRG
* Purpose.....: Writes a new invoice for a customer
* Databases...: CUSTOMER.DBF, INVOICE.DBF (INVOICE.MDX),
*               ITEMS.DBF (ITEMS.IDX)
* Called by...: MENU.PRG
*****************************************************************
PRIVATE mName, mInvNo, mItem, mQty, mTotal, lMore
mName = SPACE(25)
CLEAR
@ 2,5 SAY "New invoice"
@ 4,5 SAY "Customer name: " GET mName PICTURE "@!"
READ
SELECT CUST
SEEK TRIM(mName)
IF .NOT. FOUND()
   DO PAUSE WITH "No customer of that name."
   RETURN
ENDIF
@ 5,5 SAY TRIM(CUST->NAME) + ", " + TRIM(CUST->CITY)
gLastInv = gLastInv + 1
mInvNo = gLastInv
mTotal = 0
lMore = .T.
DO WHILE lMore
   mItem = SPACE(6)
   mQty = 0
   @ 8,5 SAY "Item code: " GET mItem PICTURE "@!"
   @ 9,5 SAY "Quantity:  " GET mQty PICTURE "9999" RANGE 1,9999
   READ
   IF mItem = SPACE(6)
      EXIT
   ENDIF
   SELECT ITEM
   SEEK mItem
   IF FOUND() .AND. ONHAND >= mQty
      SELECT INV
      APPEND BLANK
      REPLACE INVNO WITH mInvNo, CUSTNO WITH CUST->CUSTNO, ;
              ITEMCODE WITH mItem, QTY WITH mQty, ;
              AMOUNT WITH mQty * ITEM->PRICE, INVDATE WITH DATE()
      mTotal = mTotal + AMOUNT
      SELECT ITEM
      REPLACE ONHAND WITH ONHAND - mQty
   ELSE
      DO PAUSE WITH "Unknown item, or not enough in stock."
   ENDIF
   @ 11,5 SAY "Invoice total: " + STR(mTotal, 10, 2)
   DO YESNO WITH "Another item?", lMore
ENDDO
IF gPrinter
   SET DEVICE TO PRINT
   @ 2,10 SAY gCompany
   @ 4,10 SAY "Invoice " + LTRIM(STR(mInvNo)) + " of " + DTOC(DATE())
   @ 5,10 SAY CUST->NAME
   @ 7,10 SAY "Total: " + STR(mTotal, 10, 2)
   EJECT
   SET DEVICE TO SCREEN
ENDIF
SELECT CUST
RETURN
