// The session's transactions, oldest first, each with its progress line.
import { IconButton } from '@mui/material';
import type { Transaction, TransactionList } from '../model/transactions';
import { ClearIcon } from './icons';
import { useEmitter } from './useEmitter';

export function transactionClasses(transaction: Transaction): string {
  const location: string = transaction.location;
  if (location !== 'remote' && location !== 'local') {
    throw new Error(`${location} is not a valid transaction location`);
  }
  const classes = ['side-list-item', `transaction-item-${location}`];
  if (transaction.status === 'failed') classes.push('transaction-failed', 'transaction-completed');
  if (transaction.status === 'succeeded') {
    classes.push('transaction-succeeded', 'transaction-completed');
  }
  return classes.join(' ');
}

function TransactionItem({
  transaction,
  onClear,
}: {
  transaction: Transaction;
  onClear: () => void;
}) {
  useEmitter(transaction.updated);
  return (
    <li id={`transaction-${transaction.id}`} className={transactionClasses(transaction)}>
      <div className="transaction-head">
        <p className="transaction-label">{transaction.id}</p>
        {transaction.finished && (
          <IconButton
            size="small"
            aria-label="Clear"
            onClick={onClear}
            sx={{ border: '1px solid black', color: 'black', mr: '4px' }}
          >
            <ClearIcon fontSize="small" />
          </IconButton>
        )}
      </div>
      <div className="model-detail">
        <p className="transaction-progress">{transaction.progressLine}</p>
        <p className="transaction-notes">{transaction.notes}</p>
      </div>
    </li>
  );
}

// The pane is part of the page from its first drawing, session or not: the
// web view does not paint a scrolling pane put into the page later until the
// window is resized.
export function TransactionPane({ list }: { list: TransactionList | undefined }) {
  useEmitter(list?.updated);
  return (
    <div id="transaction-list-pane" className="side-pane">
      <h3 className="side-header">Transactions</h3>
      <ul id="transaction-list" className="side-list">
        {list?.transactions.map((transaction) => (
          <TransactionItem
            key={transaction.id}
            transaction={transaction}
            onClear={() => {
              list.remove(transaction.id);
              list.updated.notify();
            }}
          />
        ))}
      </ul>
    </div>
  );
}
